// The ranked query built from the front ends' tokens: which dictionary
// entries each term stands for (prefixes, accent forms, phrases, exclusions)
// and the outcomes that refuse a query.

#include "search/QueryTerms.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "search/SearchCatalog.h"

namespace quorvan::test {
namespace {

using Kind = QueryTermsOutcome::Kind;

class QueryTermsTest : public SearchCatalogTest {
 protected:
  void SetUp() override {
    SearchCatalogTest::SetUp();
    // Only the dictionary matters here; "lamp" also occurs in a document.
    Build({Doc{100, {{"lamp", {1}}}}}, {"light", "lighthouse", "Lighter", "lights", "cafe",
                                        "caf\xE9", "Caf\xE9s", "Z\xFCrich", "harbour", "boats",
                                        "stra\xDF"
                                        "e",
                                        "\x9Cuvre", "na\xEFve", "delight"});
  }

  // The query as text: per item "+" or "-", then its terms, each "typed=entry|entry".
  std::vector<std::string> Items(const RankedQuery& query) const {
    std::vector<std::string> items;
    for (const QueryItem& item : query.items) {
      std::string text = item.excluded ? "-" : "+";
      for (std::size_t t = 0; t < item.terms.size(); ++t) {
        const QueryTerm& term = item.terms[t];
        text += (t == 0 ? "" : " ") + term.text + "=";
        for (std::size_t e = 0; e < term.entries.size(); ++e) {
          text +=
              (e == 0 ? "" : "|") + std::string(core_->dictionary()->EntryText(*term.entries[e]));
        }
      }
      items.push_back(text);
    }
    return items;
  }

  struct Case {
    std::vector<std::string> tokens;
    std::vector<std::string> items;  // when the build succeeds
    Kind kind = Kind::kOk;
    std::string word = "";  // the outcome's word
  };

  void Check(const std::vector<Case>& cases, const QueryTermOptions& options = {}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.tokens.empty() ? "(none)" : c.tokens[0]);
      RankedQuery query;
      query.items.push_back(QueryItem{});  // a stale item the build must drop
      const QueryTermsOutcome outcome =
          BuildRankedQuery(*core_->dictionary(), c.tokens, options, &query);
      EXPECT_EQ(outcome.kind, c.kind) << outcome.Sentence();
      EXPECT_EQ(outcome.word, c.word);
      EXPECT_EQ(Items(query), c.items);
    }
  }
};

TEST_F(QueryTermsTest, PrefixesStandForEveryWordTheyBegin) {
  Check({
      {{"light*"}, {"+light*=light|lighthouse|Lighter|lights"}},
      {{"LIGHT*"}, {"+LIGHT*=light|lighthouse|Lighter|lights"}},  // case folded
      {{"lighte*"}, {"+lighte*=Lighter"}},
      {{"lamp*"}, {"+lamp*=lamp"}},
      {{"lamp", "-light*"}, {"+lamp=lamp", "-light*=light|lighthouse|Lighter|lights"}},
      {{"zz*"}, {}, Kind::kWordNotFound, "zz*"},
      {{"lamp", "-zz*"}, {"+lamp=lamp"}},  // an excluded prefix without words cannot occur
      {{"light"}, {"+light=light"}},       // no '*': the word alone
      {{"*"}, {}, Kind::kNoRequiredItem},  // a lone '*' is no word
      {{"lamp", "*"}, {"+lamp=lamp"}},
      {{"-light*"}, {}, Kind::kNoRequiredItem},
  });
}

TEST_F(QueryTermsTest, APrefixOfTooManyWordsIsRefusedNamingTheLimit) {
  QueryTermOptions options;
  options.maxPrefixWords = 3;
  Check({{{"light*"}, {}, Kind::kPrefixTooBroad, "light*"},
         {{"lamp", "-light*"}, {}, Kind::kPrefixTooBroad, "light*"},
         {{"lighte*"}, {"+lighte*=Lighter"}}},
        options);
  RankedQuery query;
  const QueryTermsOutcome outcome =
      BuildRankedQuery(*core_->dictionary(), {"lamp", "light*"}, options, &query);
  EXPECT_EQ(outcome.count, 4u);
  EXPECT_EQ(outcome.limit, 3u);
  EXPECT_EQ(outcome.Sentence(), "'light*' stands for 4 words; at most 3 can be searched");
  options.maxPrefixWords = 4;
  EXPECT_TRUE(BuildRankedQuery(*core_->dictionary(), {"light*"}, options, &query).ok());
  EXPECT_EQ(QueryTermOptions{}.maxPrefixWords, kMaxPrefixWords);
}

TEST_F(QueryTermsTest, AccentFreeWordsAlsoFindTheirAccentedForms) {
  Check({
      {{"cafe"}, {"+cafe=cafe|caf\xE9"}},
      {{"CAFE"}, {"+CAFE=cafe|caf\xE9"}},
      {{"caf\xE9"}, {"+caf\xE9=caf\xE9"}},  // accented: itself only
      {{"CAF\xC9"}, {"+CAF\xC9=caf\xE9"}},  // ... case still folded
      {{"zurich"}, {"+zurich=Z\xFCrich"}},  // the plain form need not be in the catalog
      {{"Zurich"}, {"+Zurich=Z\xFCrich"}},
      {{"Z\xFCrich"}, {"+Z\xFCrich=Z\xFCrich"}},
      {{"Zurichs"}, {}, Kind::kWordNotFound, "Zurichs"},
      {{"strasse"},
       {"+strasse=stra\xDF"
        "e"}},  // ligatures and sharp s spelt out
      {{"OEUVRE"}, {"+OEUVRE=\x9Cuvre"}},
      {{"naive"}, {"+naive=na\xEFve"}},
      {{"cafe*"}, {"+cafe*=cafe|caf\xE9|Caf\xE9s"}},
      {{"caf\xE9*"}, {"+caf\xE9*=caf\xE9|Caf\xE9s"}},
      {{"lamp", "-cafe"}, {"+lamp=lamp", "-cafe=cafe|caf\xE9"}},
  });
}

TEST_F(QueryTermsTest, WithAccentFormsOffWordsFindOnlyThemselves) {
  QueryTermOptions options;
  options.accentForms = false;
  Check({{{"cafe"}, {"+cafe=cafe"}},
         {{"caf\xE9"}, {"+caf\xE9=caf\xE9"}},
         {{"cafe*"}, {"+cafe*=cafe"}},
         {{"zurich"}, {}, Kind::kWordNotFound, "zurich"},
         {{"lamp", "-zurich"}, {"+lamp=lamp"}}},
        options);
}

TEST_F(QueryTermsTest, PhrasesAreTheirWordsInOrder) {
  Check({
      {{"\"harbour boats\""}, {"+harbour=harbour boats=boats"}},
      {{"\"boats harbour\""}, {"+boats=boats harbour=harbour"}},
      {{"\"harbour boats"}, {"+harbour=harbour boats=boats"}},     // the closing quote missing
      {{"\"harbour-boats.\""}, {"+harbour=harbour boats=boats"}},  // cut as indexing cuts
      {{"harbour.boats"}, {"+harbour=harbour boats=boats"}},
      {{"\"harbour\""}, {"+harbour=harbour"}},  // one word: the word
      {{"\"light* cafe\""}, {"+light*=light|lighthouse|Lighter|lights cafe=cafe|caf\xE9"}},
      {{"lamp", "-\"harbour boats\""}, {"+lamp=lamp", "-harbour=harbour boats=boats"}},
      {{"\"harbour ships\""}, {}, Kind::kWordNotFound, "ships"},
      {{"lamp", "-\"harbour ships\""}, {"+lamp=lamp"}},  // cannot occur: left out
      {{"-\"harbour boats\""}, {}, Kind::kNoRequiredItem},
      {{"\"\"", "lamp"}, {"+lamp=lamp"}},
      {{"\"", "-"}, {}, Kind::kNoRequiredItem},
  });
}

TEST_F(QueryTermsTest, OverlongWordsAndTooManyWordsAreRefused) {
  const std::string overlong(kMaxWordLength + 1, 'a');
  Check({
      {{overlong}, {}, Kind::kWordTooLong, overlong},
      {{overlong + "*"}, {}, Kind::kWordTooLong, overlong + "*"},
      {{"lamp", "-" + overlong}, {"+lamp=lamp"}},
      {{"lamp", "-\"harbour " + overlong + "\""}, {"+lamp=lamp"}},
      {{std::string(kMaxWordLength, 'a')},
       {},
       Kind::kWordNotFound,
       std::string(kMaxWordLength, 'a')},
      {{}, {}, Kind::kNoRequiredItem},
  });
  // Every word counts toward the query's limit: excluded ones and a phrase's too.
  std::string phrase = "\"";
  for (std::uint32_t i = 1; i < kMaxQueryWords; ++i) phrase += "harbour ";
  RankedQuery query;
  EXPECT_TRUE(BuildRankedQuery(*core_->dictionary(), {phrase, "-lamp"}, {}, &query).ok());
  ASSERT_EQ(query.items.size(), 2u);
  EXPECT_EQ(query.items[0].terms.size(), kMaxQueryWords - 1);
  const QueryTermsOutcome outcome =
      BuildRankedQuery(*core_->dictionary(), {phrase, "-lamp", "-zz"}, {}, &query);
  EXPECT_EQ(outcome.kind, Kind::kTooManyTerms);
  EXPECT_EQ(outcome.count, kMaxQueryWords + 1);
  EXPECT_EQ(outcome.limit, kMaxQueryWords);
  EXPECT_TRUE(query.items.empty());
}

}  // namespace
}  // namespace quorvan::test
