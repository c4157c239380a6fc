// Query setup: splitting, look-up, page sizes, word window, division, date.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "search/SearchCatalog.h"

namespace quorvan::test {
namespace {

class QuerySetupTest : public SearchCatalogTest {
 protected:
  void SetUp() override {
    SearchCatalogTest::SetUp();
    // "pear" and "-x" are known but occur nowhere; "apple" in one document.
    Build({Doc{100, {{"apple", {1}}}}}, {"pear", "-x", "fig"});
  }

  // The query words as "+word"/"-word" in the dictionary's spelling.
  std::vector<std::string> Words() const {
    std::vector<std::string> words;
    // Builds the list from queryWordCount, queryWordExcluded and QueryWordText, so an empty list
    // after a failed setup shows that none of the rejected query's words were kept.
    for (std::uint32_t i = 0; i < core_->queryWordCount(); ++i) {
      std::string word = core_->queryWordExcluded(i) ? "-" : "+";
      word += core_->QueryWordText(i);
      words.push_back(word);
    }
    return words;
  }
};

TEST_F(QuerySetupTest, SplitsAtSpacesAndResolvesWords) {
  struct Case {
    const char* query;
    Result result;
    std::vector<std::string> words;
    const char* wrongWord;
  };
  // Only spaces separate words, so a tab or comma stays inside the word and makes it unknown. An
  // excluded unknown word or a lone '-' is dropped, while a required unknown word fails and is
  // named by wrongSearchWord. In "apple --x" the first dash excludes the known word "-x", and a
  // query with no required word left gives NoSearchWord.
  const Case cases[] = {
      {"apple  pear", result::Ok, {"+apple", "+pear"}, ""},
      {"  apple ", result::Ok, {"+apple"}, ""},
      {"APPLE", result::Ok, {"+apple"}, ""},
      {"apple -pear", result::Ok, {"+apple", "-pear"}, ""},
      {"apple -plum", result::Ok, {"+apple"}, ""},
      {"apple apple", result::Ok, {"+apple", "+apple"}, ""},
      {"apple --x", result::Ok, {"+apple", "--x"}, ""},
      {"apple -", result::Ok, {"+apple"}, ""},
      {"apple - pear", result::Ok, {"+apple", "+pear"}, ""},
      {"-pear apple", result::Ok, {"-pear", "+apple"}, ""},
      {"apple plum", result::WordNotFound, {}, "plum"},
      {"apple\tpear", result::WordNotFound, {}, "apple\tpear"},
      {"apple,", result::WordNotFound, {}, "apple,"},
      {"-apple", result::NoSearchWord, {}, ""},
      {"", result::NoSearchWord, {}, ""},
      {"   ", result::NoSearchWord, {}, ""},
      {"-", result::NoSearchWord, {}, ""},
      {"-plum -pear", result::NoSearchWord, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(core_->InitSearch(c.query), c.result);
    EXPECT_EQ(Words(), c.words);
    EXPECT_STREQ(core_->wrongSearchWord(), c.wrongWord);
    // A failed setup leaves nothing to run, so the following ExecuteSearch reports NotReady.
    if (c.result != result::Ok) {
      EXPECT_EQ(core_->ExecuteSearch(), result::NotReady);
    }
  }
}

TEST_F(QuerySetupTest, RefusesWithoutEngineOrText) {
  EngineCore fresh;
  // An engine on which Init was never called refuses both setup and execution.
  EXPECT_EQ(fresh.InitSearch("apple"), result::NotInitialised);
  EXPECT_EQ(fresh.InitSearchEx("apple", nullptr, 0, true, 0, 0), result::NotInitialised);
  EXPECT_EQ(fresh.ExecuteSearch(), result::NotInitialised);

  // A missing text changes nothing: the previous query stays.
  ASSERT_EQ(core_->InitSearch("apple plum"), result::WordNotFound);
  ASSERT_EQ(core_->InitSearch("apple pear"), result::Ok);
  // A null text returns EmptyQuery and leaves the apple/pear query from the previous call in
  // place.
  EXPECT_EQ(core_->InitSearch(nullptr), result::EmptyQuery);
  EXPECT_EQ(Words(), (std::vector<std::string>{"+apple", "+pear"}));
}

TEST_F(QuerySetupTest, KeepsAtMostSixtyFourWords) {
  std::string query;
  for (int i = 0; i < 70; ++i) query += (i % 2 == 0 ? "apple " : "pear ");
  // Seventy alternating words still succeed, cut to the first 64.
  EXPECT_EQ(core_->InitSearch(query.c_str()), result::Ok);
  EXPECT_EQ(core_->queryWordCount(), 64u);
  // Words beyond the 64th are ignored even when unknown.
  std::string withUnknown;
  for (int i = 0; i < 64; ++i) withUnknown += "apple ";
  withUnknown += "plum";
  // The unknown plum is the 65th word, so it is never looked up and setup still succeeds.
  EXPECT_EQ(core_->InitSearch(withUnknown.c_str()), result::Ok);
  EXPECT_EQ(core_->queryWordCount(), 64u);
}

TEST_F(QuerySetupTest, LongWordsAreLookedUpWhole) {
  const std::string known(300, 'k');
  const std::string unknown = std::string(255, 'u') + "vwxyz";
  ASSERT_EQ(core_->Init(false), result::Ok);
  // The 300-character word is inserted straight into the dictionary under its HashWord hash, and
  // the query below finds it by its full text.
  ASSERT_NE(core_->dictionary()->FindOrInsert(known.c_str(), HashWord(known.c_str()), true),
            nullptr);
  EXPECT_EQ(core_->InitSearch(known.c_str()), result::Ok);
  EXPECT_EQ(core_->QueryWordText(0), known);
  // A longer prefix of a known word is another word.
  EXPECT_EQ(core_->InitSearch((known + "k").c_str()), result::WordNotFound);
  EXPECT_EQ(core_->InitSearch(unknown.c_str()), result::WordNotFound);
  // The unknown word is reported only by its first 255 characters.
  EXPECT_EQ(std::string(core_->wrongSearchWord()), unknown.substr(0, 255));
}

TEST_F(QuerySetupTest, ReadsPageSizesAtEachSetup) {
  struct Case {
    const char* hitsPerPage;  // null: key absent
    const char* hitPages;
    std::int32_t expectedPerPage;
    std::int32_t expectedPages;
    std::uint32_t expectedLimit;
  };
  // A zero or negative value becomes 1, and absent keys give 200 per page and 1 page. Leading
  // spaces and a sign are accepted and trailing text is ignored, so " +7x" reads as 7. Per-page
  // values beyond the int range clamp to 2147483647, and the limit is the product saturated at
  // 0xFFFFFFFF, since 2000000000 × 3 exceeds it.
  const Case cases[] = {
      {nullptr, nullptr, 200, 1, 200},
      {"0", nullptr, 1, 1, 1},
      {"-5", "-1", 1, 1, 1},
      {"50", nullptr, 50, 1, 50},
      {"50", "3", 50, 3, 150},
      {" +7x", "2 pages", 7, 2, 14},
      {"2000000000", "3", 2000000000, 3, 0xFFFFFFFFu},
      {"99999999999", "1", 2147483647, 1, 2147483647u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hitsPerPage ? c.hitsPerPage : "(absent)");
    env_.SetSetting("output", "HitsPerPage", c.hitsPerPage);
    env_.SetSetting("output", "HitPages", c.hitPages);
    ASSERT_EQ(core_->InitSearch("apple"), result::Ok);
    EXPECT_EQ(core_->hitsPerPage(), c.expectedPerPage);
    EXPECT_EQ(core_->hitPages(), c.expectedPages);
    EXPECT_EQ(core_->maximumHits(), c.expectedLimit);
  }
}

TEST_F(QuerySetupTest, PageSizeWithoutNumberKeepsThePreviousValue) {
  env_.SetSetting("output", "HitsPerPage", "many");
  env_.SetSetting("output", "HitPages", "");
  ASSERT_EQ(core_->InitSearch("apple"), result::Ok);  // first setup: the defaults
  EXPECT_EQ(core_->hitsPerPage(), 200);
  EXPECT_EQ(core_->hitPages(), 1);
  env_.SetSetting("output", "HitsPerPage", "30");
  env_.SetSetting("output", "HitPages", "4");
  ASSERT_EQ(core_->InitSearch("apple"), result::Ok);
  env_.SetSetting("output", "HitsPerPage", "many");
  env_.SetSetting("output", "HitPages", "-");
  // Text without a number keeps the values from the previous setup, so the limit stays 30 × 4 =
  // 120.
  ASSERT_EQ(core_->InitSearch("apple"), result::Ok);
  EXPECT_EQ(core_->hitsPerPage(), 30);
  EXPECT_EQ(core_->hitPages(), 4);
  EXPECT_EQ(core_->maximumHits(), 120u);
}

TEST_F(QuerySetupTest, AdjustsTheDistanceToTheRequiredWords) {
  struct Case {
    std::uint32_t distance;
    bool maxDistance;
    std::uint32_t expected;
  };
  // Only apple and pear are required here. A maximum window of 1 becomes 2 and one of 5 stays 5, a
  // minimum window of 5 becomes 4 and one of 1 stays 1, and 0 stays 0 in either mode.
  const Case cases[] = {{1, true, 2},  {1, false, 1}, {5, true, 5},
                        {5, false, 4}, {0, true, 0},  {0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << (c.maxDistance ? " max" : " min"));
    ASSERT_EQ(core_->InitSearchEx("apple -fig pear", "", c.distance, c.maxDistance, 0, 0),
              result::Ok);
    EXPECT_EQ(core_->distance(), c.expected);
    EXPECT_EQ(core_->maxDistance(), c.maxDistance);
  }
}

TEST_F(QuerySetupTest, ReadsDivisionBounds) {
  struct Case {
    const char* text;  // null: no such division
    std::uint32_t from;
    std::uint32_t to;
  };
  // Against the 100-word document, "10 20" gives positions 9 to 20 and "30 10" is read as 10 to
  // 29. "150 200" clamps to 99 to 100, a lone "10" runs to 100, and an unreadable start or a
  // missing division spans 0 to 100.
  const Case cases[] = {{"0 10", 0, 10},  {"10 20", 9, 20},     {"30 10", 10, 29},
                        {"10", 9, 100},   {"150 200", 99, 100}, {"-5 50", 50, 99},
                        {"x 20", 0, 100}, {"  5\t 60 ", 4, 60}, {nullptr, 0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(absent)");
    env_.SetSetting("Divisions", "part", c.text);
    ASSERT_EQ(core_->InitSearchEx("apple", "part", 0, true, 0, 0), result::Ok);
    EXPECT_EQ(core_->divisionFrom(), c.from);
    EXPECT_EQ(core_->divisionTo(), c.to);
  }
  env_.SetSetting("Divisions", "part", "10 20");
  // An empty or null division name ignores the configured "part" and spans the whole document.
  for (const char* whole : {"", static_cast<const char*>(nullptr)}) {
    ASSERT_EQ(core_->InitSearchEx("apple", whole, 0, true, 0, 0), result::Ok);
    EXPECT_EQ(core_->divisionFrom(), 0u);
    EXPECT_EQ(core_->divisionTo(), 100u);
  }
}

TEST_F(QuerySetupTest, StoresTheDateFilterEvenWhenSetupFails) {
  // The date mode and days are stored even though setup fails on plum, while the distance of 3 is
  // not.
  EXPECT_EQ(core_->InitSearchEx("plum", "", 3, true, 2, 7), result::WordNotFound);
  EXPECT_EQ(core_->dateMode(), 2);
  EXPECT_EQ(core_->days(), 7);
  EXPECT_EQ(core_->distance(), 0u);
  // Plain InitSearch resets the date filter to mode 0 and 0 days.
  EXPECT_EQ(core_->InitSearch("apple"), result::Ok);
  EXPECT_EQ(core_->dateMode(), 0);
  EXPECT_EQ(core_->days(), 0);
}

}  // namespace
}  // namespace quorvan::test
