/*
 * Builds a scratch catalog by hand and runs searches on it for the search tests. SetUp writes two
 * settings and creates the engine core. Build then opens the catalog for building, adds file
 * records and word occurrences directly, saves, and reopens it for searching. BuildChains turns a
 * word-to-documents list into such documents. Search and HitIds read the hit list back as document
 * ids.
 */
#include "search/SearchCatalog.h"

#include <algorithm>
#include <map>

#include "store/Dictionary.h"

namespace quorvan::test {

void SearchCatalogTest::SetUp() {
  env_.UseCatalogFolder();
  // Both settings are written before the engine core is created and initialised.
  env_.SetSetting("WordMap", "init", "1");
  env_.SetSetting("WordPos", "init", "1");
  core_ = std::make_unique<EngineCore>();
}

std::string SearchCatalogTest::DocFile(std::uint32_t id) const {
  // Id 3 gives "docs/d3.txt", relative to the scratch folder.
  return std::string("docs/d").append(std::to_string(id)).append(".txt");
}

std::string SearchCatalogTest::DocPath(std::uint32_t id) const { return env_.Path(DocFile(id)); }

void SearchCatalogTest::Build(const std::vector<Doc>& docs,
                              const std::vector<std::string>& extraWords) {
  // Init(false) opens the catalog for building. The Init(true) at the end reopens the saved files
  // for searching.
  ASSERT_EQ(core_->Init(false), result::Ok);
  Dictionary& dictionary = *core_->dictionary();
  for (const std::string& word : extraWords) {
    // Extra words get dictionary entries but no occurrences, so they are known words that match no
    // document.
    ASSERT_NE(dictionary.FindOrInsert(word.c_str(), HashWord(word.c_str()), true), nullptr);
  }
  for (std::uint32_t id = 0; id < docs.size(); ++id) {
    const Doc& doc = docs[id];
    // With file false, the record is still added and only the file on disk is missing.
    if (doc.file) env_.WriteFile(DocFile(id), "text");
    FileMapRecord* record = nullptr;
    const char* stored = nullptr;
    ASSERT_EQ(core_->fileTable()->Add(DocPath(id).c_str(), &record, &stored), result::Ok);
    // Hit ids can only be mapped back to the test's documents if the table gives out ids in the
    // order the documents are added.
    ASSERT_EQ(record->documentId, id);
    record->wordCount = doc.wordCount;
    for (const auto& [word, positions] : doc.words) {
      DictEntry* entry = dictionary.FindOrInsert(word.c_str(), HashWord(word.c_str()), true);
      ASSERT_NE(entry, nullptr);
      std::uint32_t* slots = nullptr;
      const auto count = static_cast<std::uint32_t>(positions.size());
      // Reserves `count` position slots for this document on the word's chain. The positions are
      // copied into the returned slots on the next line.
      ASSERT_NE(core_->wordIndex()->AddOccurrences(id, entry->chainHead, count, &slots), nullptr);
      std::copy(positions.begin(), positions.end(), slots);
      // The count adds up across documents: a word at one position in documents 0 and 2 ends with
      // 2.
      entry->occurrenceCount += count;
    }
  }
  ASSERT_EQ(core_->Save(), result::Ok);
  ASSERT_EQ(core_->Init(true), result::Ok);
}

void SearchCatalogTest::BuildChains(
    std::uint32_t docCount,
    const std::vector<std::pair<std::string, std::vector<std::uint32_t>>>& chains,
    const std::vector<std::string>& extraWords) {
  std::vector<Doc> docs(docCount);
  for (const auto& [word, ids] : chains) {
    // Each listed id must be below docCount, since docs[id] is not checked.
    for (std::uint32_t id : ids) docs[id].words.push_back({word, {1}});
  }
  Build(docs, extraWords);
}

std::vector<std::uint32_t> SearchCatalogTest::HitIds() const {
  std::vector<std::uint32_t> ids;
  for (const auto& hit : core_->hits()) ids.push_back(hit->record->documentId);
  return ids;
}

std::vector<std::uint32_t> SearchCatalogTest::Search(const char* query) {
  EXPECT_EQ(core_->InitSearch(query), result::Ok) << query;
  EXPECT_EQ(core_->ExecuteSearch(), result::Ok) << query;
  return HitIds();
}

}  // namespace quorvan::test
