// The dictionary at catalog scale: entering and finding a million distinct
// words, saving and loading a dictionary of that size, and resolving the
// tool's query words in it (the pass over every word that prefixes and
// accent forms take).
//
// The catalog folder is a scratch folder reached as drive Q: through the
// platform layer, with its own settings file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/Environment.h"
#include "platform/Paths.h"
#include "search/QueryTerms.h"
#include "settings/SettingsFile.h"
#include "store/Dictionary.h"

namespace {

using quorvan::Dictionary;
using quorvan::HashWord;

constexpr int kWords = 1000000;

// Distinct words of 6 to 11 letters: a random head of 1 to 6 letters, then
// the word's number in base 26 (5 letters), so no two are equal after folding.
const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> list;
    list.reserve(kWords);
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> letter(0, 25);
    std::uniform_int_distribution<int> headLength(1, 6);
    for (int i = 0; i < kWords; ++i) {
      std::string word;
      for (int n = headLength(random); n > 0; --n) word += static_cast<char>('a' + letter(random));
      for (int n = 0, rest = i; n < 5; ++n, rest /= 26) word += static_cast<char>('a' + rest % 26);
      if (i % 3 == 0) word[0] = static_cast<char>(word[0] - 0x20);  // some capitals
      list.push_back(std::move(word));
    }
    return list;
  }();
  return words;
}

void Fill(Dictionary& dictionary) {
  for (const std::string& word : Words()) {
    dictionary.FindOrInsert(word.c_str(), HashWord(word.c_str()), true);
  }
}

// The catalog folder the settings name.
constexpr const char* kCatalogFolder = "Q:\\catalog\\";

// A scratch catalog folder for the whole program run.
class ScratchCatalog {
 public:
  ScratchCatalog() {
    namespace fs = std::filesystem;
    folder_ =
        fs::temp_directory_path() / ("quorvan-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_ / "catalog");
    quorvan::platform::WriteEnvironmentVariable("QUORVAN_PREFIX",
                                                (folder_ / "prefix").string().c_str());
    const quorvan::Status mapped = quorvan::platform::MapDrive('q', folder_.string());
    if (!mapped.ok()) {
      std::fprintf(stderr, "cannot map drive Q: %s\n", mapped.message().c_str());
      std::abort();
    }
    quorvan::platform::WriteEnvironmentVariable("windir", "Q:\\");
    quorvan::SettingsFile::WriteString(quorvan::SettingsFile::GetSettingsPath(), "index", "Catalog",
                                       kCatalogFolder);
  }
  ~ScratchCatalog() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

ScratchCatalog& Catalog() {
  static ScratchCatalog catalog;
  return catalog;
}

void BM_InsertDistinctWords(benchmark::State& state) {
  Words();
  std::size_t longest = 0;
  std::size_t usedBuckets = 0;
  for (auto _ : state) {
    Dictionary dictionary;
    Fill(dictionary);
    state.PauseTiming();
    longest = usedBuckets = 0;
    for (std::uint32_t b = 0; b < quorvan::kWordBuckets; ++b) {
      longest = std::max(longest, dictionary.Bucket(b).size());
      usedBuckets += !dictionary.Bucket(b).empty();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kWords);
  // How evenly the words spread over the buckets (each look-up walks one).
  state.counters["longest_bucket"] = static_cast<double>(longest);
  state.counters["used_buckets"] = static_cast<double>(usedBuckets);
}
BENCHMARK(BM_InsertDistinctWords)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FindExistingWords(benchmark::State& state) {
  Dictionary dictionary;
  Fill(dictionary);
  for (auto _ : state) {
    for (const std::string& word : Words()) {
      benchmark::DoNotOptimize(
          dictionary.FindOrInsert(word.c_str(), HashWord(word.c_str()), false));
    }
  }
  state.SetItemsProcessed(state.iterations() * kWords);
}
BENCHMARK(BM_FindExistingWords)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveMillionWords(benchmark::State& state) {
  Catalog();
  Dictionary dictionary;
  Fill(dictionary);
  for (auto _ : state) {
    if (dictionary.Save(kCatalogFolder) != quorvan::result::Ok) state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(state.iterations() * kWords);
}
BENCHMARK(BM_SaveMillionWords)->Unit(benchmark::kMillisecond);

// The million words saved as the scratch catalog's dictionary.
void SaveMillionWords(benchmark::State& state) {
  Catalog();
  Dictionary dictionary;
  Fill(dictionary);
  if (dictionary.Save(kCatalogFolder) != quorvan::result::Ok) state.SkipWithError("save failed");
}

void BM_LoadMillionWords(benchmark::State& state) {
  SaveMillionWords(state);
  Dictionary dictionary;
  for (auto _ : state) {
    dictionary.Load(kCatalogFolder);
    benchmark::DoNotOptimize(dictionary.RootBlockCount());
  }
  state.SetItemsProcessed(state.iterations() * kWords);
}
BENCHMARK(BM_LoadMillionWords)->Unit(benchmark::kMillisecond);

// BuildRankedQuery over a million words opened for searching, as the tool
// and the page open them: `range(0)` accent-free words, then the same with a
// '*' (prefixes of a few words each), so one pass serves 1 to 3 terms.
void BM_QueryTermsOverMillionWords(benchmark::State& state) {
  SaveMillionWords(state);
  Dictionary dictionary;
  dictionary.LoadForSearching(kCatalogFolder);
  const bool prefixes = state.range(1) != 0;
  std::vector<std::string> tokens;
  for (int i = 0; i < state.range(0); ++i) {
    const std::string& word = Words()[static_cast<std::size_t>(i) * 333331 % kWords];
    tokens.push_back(prefixes ? word.substr(0, word.size() - 1) + "*" : word);
  }
  std::size_t entries = 0;
  for (auto _ : state) {
    quorvan::RankedQuery query;
    if (!quorvan::BuildRankedQuery(dictionary, tokens, {}, &query).ok()) {
      state.SkipWithError("a query word was not found");
      break;
    }
    entries = 0;
    for (const auto& item : query.items) entries += item.terms[0].entries.size();
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_QueryTermsOverMillionWords)
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->ArgNames({"words", "prefix"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
