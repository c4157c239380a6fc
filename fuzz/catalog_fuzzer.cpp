// The catalog loaders on arbitrary files: the input is a flag byte and then
// the six catalog files (WordMap, WordPos, DictRoot, DictWords, FileMap,
// FileNames) separated by "#QV#"; a file the input does not reach is missing.
// Flag bit i zero-fills file i to whole blocks, so that short inputs still
// give the block files something to load. The catalog is then opened for
// searching, the first words of its dictionary are searched (alone, excluded,
// in a word window, in a division) and the result pages are built. The
// search reads the files in place; a copy loaded the way a build loads them
// must answer every word and record look-up alike (the run aborts otherwise),
// before and after the searches (the later look-ups go through the word index
// the mapped dictionary builds).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/CatalogFuzz.h"
#include "store/Dictionary.h"
#include "store/FileTable.h"

namespace {

using namespace quorvan;

// Up to three words of the loaded dictionary, as query text.
std::vector<std::string> FirstWords(const Dictionary& dictionary) {
  std::vector<std::string> words;
  for (std::size_t b = 0; b < dictionary.RootBlockCount() && words.size() < 3; ++b) {
    const DictRootBlock& block = dictionary.RootBlock(b);
    const std::uint32_t used = std::min(block.used, DictRootBlock::kCapacity);
    for (std::uint32_t k = 0; k < used && words.size() < 3; ++k) {
      const char* text = dictionary.WordText(block.entries[k].wordOffset);
      if (text != nullptr && *text != '\0' && std::strlen(text) < 200) words.emplace_back(text);
    }
  }
  return words;
}

void SearchAndRender(EngineCore& core, const std::string& query, const char* where,
                     std::uint32_t distance, bool maxDistance) {
  const Result setup = core.InitSearchEx(query.c_str(), where, distance, maxDistance, 0, 0);
  if (setup != result::Ok) return;
  if (core.ExecuteSearch() != result::Ok) std::abort();
  for (std::int32_t page : {1, 2}) {
    if (core.CreatePageText(page).empty()) std::abort();  // a rendered page is never empty
  }
}

bool SameText(const char* a, const char* b) {
  return a == nullptr ? b == nullptr : b != nullptr && std::strcmp(a, b) == 0;
}

// The engine's stores (opened for searching) answer as `words` and `files`,
// loaded copies of the same files, for `queries` and for every record.
void CompareWithLoaded(EngineCore& core, Dictionary& words, FileTable& files,
                       const std::vector<std::string>& queries) {
  for (const std::string& query : queries) {
    const DictEntry* mapped =
        core.dictionary()->FindOrInsert(query.c_str(), HashWord(query.c_str()), false);
    const DictEntry* loaded = words.FindOrInsert(query.c_str(), HashWord(query.c_str()), false);
    if ((mapped == nullptr) != (loaded == nullptr)) std::abort();
    if (mapped != nullptr &&
        (mapped->wordOffset != loaded->wordOffset || mapped->chainHead != loaded->chainHead ||
         mapped->occurrenceCount != loaded->occurrenceCount ||
         !SameText(core.dictionary()->WordText(mapped->wordOffset),
                   words.WordText(loaded->wordOffset)))) {
      std::abort();
    }
  }
  if (core.fileTable()->count() != files.count()) std::abort();
  for (std::uint32_t id = 0; id <= files.count() && id < 4096; ++id) {
    const char* mappedPath = nullptr;
    const char* loadedPath = nullptr;
    const FileMapRecord* mapped = core.fileTable()->Lookup(id, &mappedPath);
    const FileMapRecord* loaded = files.Lookup(id, &loadedPath);
    if ((mapped == nullptr) != (loaded == nullptr) || !SameText(mappedPath, loadedPath))
      std::abort();
    if (mapped != nullptr &&
        (mapped->documentId != loaded->documentId || mapped->wordCount != loaded->wordCount ||
         std::strcmp(mapped->excerpt, loaded->excerpt) != 0)) {
      std::abort();
    }
  }
}

// The seed: the catalog of BuildSmallCatalog in this target's input form,
// with the zeros that the flag byte and the counts make up for left out.
// Written to the file $QUORVAN_FUZZ_WRITE_SEED when that is set.
void WriteSeed(const char* path) {
  if (!fuzz::BuildSmallCatalog()) std::abort();
  std::string seed(1, '\x3C');  // pad the four block files
  for (std::size_t i = 0; i < fuzz::kCatalogFiles.size(); ++i) {
    std::string bytes = fuzz::Env().ReadFile(std::string("catalog/") + fuzz::kCatalogFiles[i]);
    std::size_t end = bytes.find_last_not_of('\0') + 1;  // npos + 1 == 0
    if (fuzz::kCatalogBlockSizes[i] == 0) {              // whole entries after the count
      const std::size_t entry = i == 0 ? 16 : 4;
      end = std::max<std::size_t>(end, 4);
      end = 4 + (end - 4 + entry - 1) / entry * entry;
    }
    bytes.resize(std::min(end, bytes.size()));
    if (i > 0) seed += "#QV#";
    seed += bytes;
  }
  std::ofstream(path, std::ios::binary) << seed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseFuzzCatalogFolder();
  if (const char* seed = std::getenv("QUORVAN_FUZZ_WRITE_SEED")) WriteSeed(seed);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::vector<std::string> parts =
      fuzz::SplitAt(fuzz::AsText(data + 1, size - 1), "#QV#", fuzz::kCatalogFiles.size());
  test::TestEnv& env = fuzz::Env();
  for (std::size_t i = 0; i < fuzz::kCatalogFiles.size(); ++i) {
    const std::string name = std::string("catalog/") + fuzz::kCatalogFiles[i];
    if (i >= parts.size()) {
      if (env.Exists(name)) env.Remove(name);
      continue;
    }
    std::string bytes = parts[i];
    const std::size_t block = fuzz::kCatalogBlockSizes[i];
    if (block != 0 && (flags >> i & 1) != 0 && bytes.size() % block != 0) {
      bytes.resize(bytes.size() + block - bytes.size() % block, '\0');
    }
    env.WriteFile(name, bytes);
  }

  EngineCore core;
  if (core.Init(true) != result::Ok) return 0;
  const std::string folder = env.Path("catalog\\");
  Dictionary loadedWords;
  loadedWords.Load(folder);
  FileTable loadedFiles;
  loadedFiles.Load(folder);
  std::vector<std::string> queries = FirstWords(loadedWords);
  if (queries.empty()) {
    CompareWithLoaded(core, loadedWords, loadedFiles, {"harbour"});
    return 0;
  }
  const std::string a = queries[0];
  const std::string b = queries.size() > 1 ? queries[1] : queries[0];
  std::string upper = a;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  queries.push_back(upper);
  queries.push_back(a + "x");
  CompareWithLoaded(core, loadedWords, loadedFiles, queries);
  SearchAndRender(core, a, nullptr, 0, true);
  SearchAndRender(core, a + " " + b, "Head", 0, true);
  SearchAndRender(core, a + " " + b, nullptr, 1 + (flags >> 6), (flags & 0x80) != 0);
  SearchAndRender(core, a + " -" + b, "Tail", 0, true);
  CompareWithLoaded(core, loadedWords, loadedFiles, queries);
  return 0;
}
