// Search execution over hand-built catalogs: the merge of the chains, the
// division, distance and date conditions, the result limit and the ranking.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/DirectorySearch.h"
#include "platform/Paths.h"
#include "search/SearchCatalog.h"

namespace quorvan::test {
namespace {

using Ids = std::vector<std::uint32_t>;

class ExecuteSearchTest : public SearchCatalogTest {};

TEST_F(ExecuteSearchTest, MergesRequiredAndExcludedChains) {
  BuildChains(13, {{"a", {12, 9, 7, 3}}, {"b", {10, 7, 5, 3}}, {"e", {7}}, {"f", {12, 9, 3}}},
              {"none"});
  struct Case {
    const char* query;
    Ids hits;
  };
  const Case cases[] = {
      {"a", {12, 9, 7, 3}},
      {"a b", {7, 3}},
      {"b a", {7, 3}},
      {"a -e", {12, 9, 3}},
      {"-e a", {12, 9, 3}},
      {"b -e", {10, 5, 3}},
      {"a -f", {7}},
      {"a -f -e", {}},
      {"a -none", {12, 9, 7, 3}},  // an excluded word without occurrences excludes nothing
      {"a none", {}},              // a required one finds nothing
      {"a b f", {3}},
      {"a a", {12, 9, 7, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.query), c.hits) << c.query;
}

// The merge agrees with plain set arithmetic on random chains.
TEST_F(ExecuteSearchTest, MergeMatchesSetArithmetic) {
  const std::uint32_t kDocs = 60;
  const char* names[] = {"w0", "w1", "w2", "w3", "w4"};
  std::mt19937 random(7);
  std::vector<std::set<std::uint32_t>> docsOf(5);
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> chains;
  for (int w = 0; w < 5; ++w) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t d = 0; d < kDocs; ++d) {
      if (random() % 100 < (w < 2 ? 60u : 25u)) {
        ids.push_back(d);
        docsOf[w].insert(d);
      }
    }
    chains.push_back({names[w], ids});
  }
  BuildChains(kDocs, chains);

  // Every query of one to three required words and up to two excluded words.
  for (int mask = 1; mask < 243; ++mask) {  // each word: absent, required or excluded
    std::string query;
    Ids expected;
    bool anyRequired = false;
    int m = mask;
    std::vector<int> role(5);
    for (int w = 0; w < 5; ++w, m /= 3) role[w] = m % 3;
    for (int w = 0; w < 5; ++w) {
      if (role[w] == 0) continue;
      if (role[w] == 2) query += '-';
      query += names[w];
      query += ' ';
      anyRequired = anyRequired || role[w] == 1;
    }
    if (!anyRequired) continue;
    for (std::uint32_t d = kDocs; d-- > 0;) {
      bool match = true;
      for (int w = 0; w < 5; ++w) {
        if (role[w] == 1 && !docsOf[w].count(d)) match = false;
        if (role[w] == 2 && docsOf[w].count(d)) match = false;
      }
      if (match) expected.push_back(d);
    }
    // Every document has 100 words and one occurrence per word: equal
    // densities keep the newest first.
    EXPECT_EQ(Search(query.c_str()), expected) << query;
  }
}

TEST_F(ExecuteSearchTest, ResultLimitKeepsTheNewestMatches) {
  env_.SetSetting("output", "HitsPerPage", "2");
  std::vector<Doc> docs(10);
  for (std::uint32_t id : {1u, 3u, 5u, 7u, 9u}) docs[id].words = {{"a", {1}}};
  docs[7].words = {{"a", {1, 2, 3}}};  // denser: ranked before 9
  Build(docs);
  EXPECT_EQ(Search("a"), (Ids{7, 9}));
}

TEST_F(ExecuteSearchTest, RanksByDensityNewestFirstOnTies) {
  std::vector<Doc> docs(10);
  docs[2] = {10, {{"a", {1}}}};                     // 0.1
  docs[5] = {100, {{"a", {1, 2, 3}}}};              // 0.03
  docs[6] = {100, {{"a", {4, 5, 6}}, {"b", {7}}}};  // 0.03 as well
  docs[8] = {1000, {{"a", {1, 2, 3, 4, 5}}}};       // 0.005
  docs[9] = {0, {{"a", {1}}}};                      // no words recorded: density 0
  Build(docs, {"z"});
  EXPECT_EQ(Search("a"), (Ids{2, 6, 5, 8, 9}));
  EXPECT_EQ(Search("a -b"), (Ids{2, 5, 8, 9}));
  // Counts: each required word's position count in its query slot; 0 for
  // excluded words.
  ASSERT_EQ(Search("b -z a"), Ids{6});
  const SearchResult& hit = *core_->hits()[0];
  EXPECT_EQ(hit.counts[0], 1u);
  EXPECT_EQ(hit.counts[1], 0u);
  EXPECT_EQ(hit.counts[2], 3u);
  EXPECT_EQ(std::string(hit.path), DocPath(6));
}

TEST_F(ExecuteSearchTest, DivisionLimitsWherePositionsMayLie) {
  env_.SetSetting("Divisions", "start", "0 10");
  env_.SetSetting("Divisions", "end", "50 100");
  std::vector<Doc> docs(5);
  docs[0] = {200, {{"a", {150}}, {"b", {3}}}};
  docs[1] = {200, {{"a", {20}}, {"b", {5, 190}}}};  // 20 is the last position of "0 10"
  docs[2] = {200, {{"a", {21, 97}}, {"b", {1}}}};
  docs[3] = {200, {{"a", {98}}, {"b", {99, 200}}}};  // "50 100" starts at 49 % = position 98
  Build(docs);
  struct Case {
    const char* query;
    const char* division;
    Ids hits;
  };
  const Case cases[] = {
      {"a", "start", {1}},  {"b", "start", {2, 1, 0}}, {"a b", "start", {1}},
      {"a", "end", {3, 0}}, {"a b", "end", {3}},       {"a", "", {3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.query << " in " << c.division);
    ASSERT_EQ(core_->InitSearchEx(c.query, c.division, 0, true, 0, 0), result::Ok);
    ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
    std::vector<std::uint32_t> hits = HitIds();
    std::sort(hits.rbegin(), hits.rend());
    EXPECT_EQ(hits, c.hits);
  }
}

TEST_F(ExecuteSearchTest, DistanceKeepsOrRejectsCloseWords) {
  env_.SetSetting("Divisions", "start", "0 20");
  std::vector<Doc> docs(6);
  docs[1] = {100, {{"a", {10}}, {"b", {12}}}};         // span 2
  docs[2] = {100, {{"a", {10}}, {"b", {13}}}};         // span 3
  docs[3] = {100, {{"a", {10}}, {"b", {11}}}};         // span 1
  docs[4] = {100, {{"a", {1, 50}}, {"b", {30, 52}}}};  // span 2 only at 50/52
  docs[5] = {100, {{"a", {1, 50}}, {"b", {30, 52}}, {"c", {51}}}};
  Build(docs);
  struct Case {
    const char* query;
    std::uint32_t distance;
    bool maxDistance;
    const char* division;
    Ids hits;
  };
  const Case cases[] = {
      {"a b", 3, true, "", {1, 3, 4, 5}},
      {"a b", 3, false, "", {1, 2, 4, 5}},  // window of 2: no pair may come within it
      {"a b", 2, true, "", {3}},
      {"a b c", 1, true, "", {5}},  // three words need a window of three
      {"a b -c", 3, true, "", {1, 3, 4}},
      {"a b", 3, true, "start", {1, 3}},     // 50/52 lies outside the first 20 words
      {"a", 1, false, "", {1, 2, 3, 4, 5}},  // one word, window 0: the division test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.query << " " << c.distance << c.maxDistance);
    ASSERT_EQ(core_->InitSearchEx(c.query, c.division, c.distance, c.maxDistance, 0, 0),
              result::Ok);
    ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
    std::vector<std::uint32_t> hits = HitIds();
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, c.hits);
  }
}

TEST_F(ExecuteSearchTest, DateModesCompareTheLastWriteTime) {
  BuildChains(3, {{"a", {0, 1, 2}}});
  constexpr std::uint64_t kDay = 86400ull * 10000000ull;
  const std::uint64_t now = platform::CurrentFileTime();
  ASSERT_TRUE(platform::SetLastWriteTime(DocPath(0), now - 30 * kDay));
  ASSERT_TRUE(platform::SetLastWriteTime(DocPath(1), now - kDay / 24));
  ASSERT_TRUE(platform::SetLastWriteTime(DocPath(2), now + kDay));
  struct Case {
    std::int32_t mode;
    std::int32_t days;
    Ids hits;
  };
  const Case cases[] = {{0, 10, {2, 1, 0}},
                        {1, 10, {2, 1}},
                        {2, 10, {0}},
                        {1, 0, {2}},
                        {2, 0, {1, 0}},
                        {1, -2, {}},
                        {3, 10, {}},
                        {-1, 0, {}},
                        // Long spans reach back in time and never wrap into the future.
                        {1, 24856, {2, 1, 0}},
                        {2, 24856, {}},
                        {1, 100000, {2, 1, 0}},
                        {2, 100000, {}},
                        {1, 0x7FFFFFFF, {2, 1, 0}},
                        {2, 0x7FFFFFFF, {}},
                        {1, -0x7FFFFFFF - 1, {}},
                        {2, -0x7FFFFFFF - 1, {2, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " days " << c.days);
    ASSERT_EQ(core_->InitSearchEx("a", "", 0, true, c.mode, c.days), result::Ok);
    ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
    EXPECT_EQ(HitIds(), c.hits);
  }
}

TEST_F(ExecuteSearchTest, DeletedFilesAreNeverHits) {
  BuildChains(4, {{"a", {0, 1, 2, 3}}});
  env_.Remove(DocFile(2));
  EXPECT_EQ(Search("a"), (Ids{3, 1, 0}));
}

// A hit's file is looked up as it is when the search runs, with a date
// condition (which needs the file's time) or without, and in every run: the
// folder holds enough hits for its names to be read and reused.
TEST_F(ExecuteSearchTest, HitsNeedTheirFilesAsTheyAreWhenTheSearchRuns) {
  constexpr std::uint32_t kDocs = 40;
  Ids all;
  for (std::uint32_t id = 0; id < kDocs; ++id) all.push_back(id);
  BuildChains(kDocs, {{"a", all}});
  Ids expected(all.rbegin(), all.rend());
  auto runs = [&](const char* when) {
    for (const std::int32_t mode : {0, 1}) {
      for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(testing::Message() << when << ", date mode " << mode << ", run " << run);
        ASSERT_EQ(core_->InitSearchEx("a", "", 0, true, mode, 36500), result::Ok);
        ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
        EXPECT_EQ(HitIds(), expected);
      }
    }
  };
  runs("as indexed");
  // Gone, another case of the name (still the file), a folder now.
  env_.Remove(DocFile(1));
  env_.Remove(DocFile(2));
  env_.WriteFile("docs/D2.TXT", "text");
  env_.Remove(DocFile(3));
  env_.MakeFolder(DocFile(3));
  expected.erase(std::find(expected.begin(), expected.end(), 1u));
  runs("changed");
  env_.WriteFile(DocFile(1), "text");
  expected.insert(expected.end() - 1, 1u);
  runs("back");
}

#ifndef _WIN32
// A search looks the hits' files up where their drive leads when it runs:
// after the drive is mapped to a copy of its folder that lacks some of them,
// the next search finds only the files the copy holds, and after it is
// mapped back, all of them again.
TEST_F(ExecuteSearchTest, HitsAreLookedUpWhereTheirDriveLeadsNow) {
  constexpr std::uint32_t kDocs = 40;
  Ids all;
  for (std::uint32_t id = 0; id < kDocs; ++id) all.push_back(id);
  BuildChains(kDocs, {{"a", all}});
  const Ids everyHit(all.rbegin(), all.rend());
  auto runs = [&](const char* where, const Ids& expected) {
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE(testing::Message() << where << ", run " << run);
      EXPECT_EQ(Search("a"), expected);
    }
  };
  runs("as indexed", everyHit);

  namespace fs = std::filesystem;
  const fs::path original = fs::canonical(platform::NativePath(env_.root()));
  const fs::path copy = original.parent_path() / "copy";
  fs::copy(original, copy, fs::copy_options::recursive);
  fs::remove(copy / DocFile(5));
  fs::remove(copy / DocFile(30));
  ASSERT_TRUE(platform::MapDrive('q', copy.string()).ok());
  Ids copied = everyHit;
  std::erase(copied, 5u);
  std::erase(copied, 30u);
  runs("mapped to the copy", copied);

  ASSERT_TRUE(platform::MapDrive('q', original.string()).ok());
  runs("mapped back", everyHit);
}
#endif

TEST_F(ExecuteSearchTest, MissingRecordsEndTheWalkQuietly) {
  BuildChains(4, {{"a", {0, 1, 2, 3}}, {"e", {2}}});
  // The word index holds no record any more (an empty pair, as a new one is);
  // the dictionary on disk still points into the old one.
  const std::string empty(1048576, '\0');
  core_.reset();
  env_.WriteFile("catalog/WordMap.bin", empty);
  env_.WriteFile("catalog/WordPos.bin", empty);
  core_ = std::make_unique<EngineCore>();
  ASSERT_EQ(core_->Init(true), result::Ok);
  EXPECT_EQ(Search("a"), Ids{});
  EXPECT_EQ(Search("a -e"), Ids{});
}

TEST_F(ExecuteSearchTest, RepeatedExecutionListsEachHitOnce) {
  BuildChains(4, {{"a", {0, 2, 3}}});
  EXPECT_EQ(Search("a"), (Ids{3, 2, 0}));
  ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
  EXPECT_EQ(HitIds(), (Ids{3, 2, 0}));
}

TEST_F(ExecuteSearchTest, NeedsAQuery) {
  BuildChains(1, {{"a", {0}}});
  EXPECT_EQ(core_->ExecuteSearch(), result::NotReady);
  ASSERT_EQ(core_->InitSearch("a b"), result::WordNotFound);
  EXPECT_EQ(core_->ExecuteSearch(), result::NotReady);
  EXPECT_EQ(core_->hitCount(), 0u);
}

}  // namespace
}  // namespace quorvan::test
