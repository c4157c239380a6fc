// The ranked search over every matching document: a corpus whose best
// documents are the oldest, so the engine's first-found walk (newest first,
// stopping at the hit limit) misses them, a table of queries over it, and a
// randomised comparison with a naive full sort of every match.

#include "search/RankedSearch.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "search/SearchCatalog.h"
#include "store/Dictionary.h"

namespace quorvan::test {
namespace {

// Fixture over the catalog fixture: it turns text items into ranked queries and reads back hit
// ids, while Build, core_ and env_ come from the base.
class RankedSearchTest : public SearchCatalogTest {
 protected:
  // An item of a query written as text: "-" before it excludes it, spaces
  // separate a phrase's terms, '|' a term's alternative words.
  RankedQuery QueryOf(const std::vector<std::string>& items) {
    RankedQuery query;
    for (std::string text : items) {
      QueryItem item;
      // Only a leading '-' marks exclusion. An empty string yields an item with no terms.
      if (!text.empty() && text[0] == '-') {
        item.excluded = true;
        text.erase(0, 1);
      }
      // Whitespace splits a phrase into terms. "harbour sail|boats" gives two terms, the second
      // with two alternative words.
      std::istringstream terms(text);
      for (std::string termText; terms >> termText;) {
        QueryTerm term;
        // The term keeps its whole text, alternatives and '|' included, while the entries hold one
        // dictionary pointer per word.
        term.text = termText;
        std::istringstream words(termText);
        for (std::string word; std::getline(words, word, '|');) {
          const DictEntry* entry =
              core_->dictionary()->FindOrInsert(word.c_str(), HashWord(word.c_str()), false);
          // A word the dictionary does not return is dropped, so a term made only of unknown words
          // has no entries; the "unknown word" cases depend on that.
          if (entry != nullptr) term.entries.push_back(entry);
        }
        item.terms.push_back(term);
      }
      query.items.push_back(item);
    }
    return query;
  }

  std::vector<std::uint32_t> IdsOf(const RankedSearch& search) const {
    std::vector<std::uint32_t> ids;
    // Hits are read in their ranked order, so comparing these vectors checks order as well as
    // membership.
    for (const auto& hit : search.hits()) ids.push_back(hit->record->documentId);
    return ids;
  }

  // Harbour documents whose densest ones are the oldest (ids 0..11, 11 newest).
  // Document 9's file is missing.
  static std::vector<Doc> HarbourDocs() {
    // Density is an item's occurrences over the word count. For harbour: doc 0 is 2/10, doc 1 is
    // 1/10, doc 5 is 3/50, doc 2 is 1/20, docs 3, 6, 7, 10 and 11 are 1/100, and doc 8 is 1/200.
    // Hence the expected order 0, 1, 5, 2, then the ties, then 8.
    std::vector<Doc> docs(12);
    docs[0] = {10, {{"harbour", {1, 5}}, {"boats", {2, 6}}}};
    docs[1] = {10, {{"harbour", {3}}, {"boats", {7}}, {"sail", {4}}}};
    docs[2] = {20, {{"harbour", {1}}, {"boats", {2}}, {"rope", {10}}}};
    docs[3] = {100, {{"harbour", {50}}, {"sail", {51}}}};
    docs[4] = {100, {{"boats", {90}}, {"rope", {1}}, {"keel", {5}}}};
    docs[5] = {50, {{"harbour", {1, 2, 3}}, {"mast", {40}}}};
    docs[6] = {100, {{"harbour", {10}}, {"boats", {11}}}};
    docs[7] = {100, {{"harbour", {99}}}};
    docs[8] = {200, {{"harbour", {5}}, {"boats", {150}}}};
    // The trailing false is the only third field set, and it marks the document whose file is
    // missing.
    docs[9] = {100, {{"mast", {5}}, {"keel", {1, 2, 3}}}, false};
    docs[10] = {100, {{"harbour", {20}}}};
    docs[11] = {100, {{"harbour", {60}}, {"rope", {61}}}};
    return docs;
  }
};

TEST_F(RankedSearchTest, RanksEveryMatchAndCountsThem) {
  Build(HarbourDocs(), {"unused"});
  // The defaults give no distance, no apart, and a division ending at 100.
  struct Case {
    const char* name;
    std::vector<std::string> items;
    std::uint32_t limit;
    std::vector<std::uint32_t> ids;
    std::uint32_t total;
    std::uint32_t distance = 0;
    bool apart = false;
    std::uint32_t divisionTo = 100;
  };
  // Ties at equal density come newest id first (11, 10, 7, 6, 3). For "two words", densities are
  // summed counts over length: doc 0 (2+2)/10, doc 1 2/10, doc 2 2/20, doc 6 2/100, doc 8 2/200.
  // With distance 5, doc 1 (harbour 3, boats 7) stays and doc 8 (5, 150) goes. Distance 2 also
  // drops doc 1, and apart keeps just 1 and 8. Division 0..50 drops doc 11 (harbour at 60 of 100)
  // and doc 7 (99). The "mast" and "keel" cases rest on document 9: mast ranks it below doc 5
  // (1/100 vs 1/50), keel ranks it above doc 4 (3/100 vs 1/100).
  const std::vector<Case> cases = {
      {"one word", {"harbour"}, 100, {0, 1, 5, 2, 11, 10, 7, 6, 3, 8}, 10},
      {"the oldest first past the limit", {"harbour"}, 3, {0, 1, 5}, 10},
      {"ties cut in the walk's order", {"harbour"}, 6, {0, 1, 5, 2, 11, 10}, 10},
      {"limit 1", {"harbour"}, 1, {0}, 10},
      {"limit 0 counts only", {"harbour"}, 0, {}, 10},
      {"no limit", {"harbour"}, 0xFFFFFFFF, {0, 1, 5, 2, 11, 10, 7, 6, 3, 8}, 10},
      {"two words", {"harbour", "boats"}, 100, {0, 1, 2, 6, 8}, 5},
      {"excluded word", {"harbour", "-boats"}, 100, {5, 11, 10, 7, 3}, 5},
      {"phrase", {"harbour boats"}, 100, {0, 2, 6}, 3},
      {"excluded phrase", {"harbour", "-harbour boats"}, 100, {1, 5, 11, 10, 7, 3, 8}, 7},
      {"alternatives", {"sail|rope"}, 100, {1, 2, 11, 4, 3}, 5},
      {"word and alternatives", {"harbour", "sail|rope"}, 100, {1, 2, 11, 3}, 4},
      {"phrase with alternatives", {"harbour sail|boats"}, 100, {0, 1, 2, 6, 3}, 5},
      {"distance", {"harbour", "boats"}, 100, {0, 1, 2, 6}, 4, 5},
      {"distance of adjacent words", {"harbour", "boats"}, 100, {0, 2, 6}, 3, 2},
      {"apart", {"harbour", "boats"}, 100, {1, 8}, 2, 5, true},
      {"division", {"harbour"}, 100, {0, 1, 5, 2, 10, 6, 3, 8}, 8, 0, false, 50},
      {"a missing file past the hits still counts", {"mast"}, 1, {5}, 2},
      {"a missing file among the hits is replaced", {"keel"}, 1, {4}, 1},
      {"a missing file checked is not counted", {"mast"}, 2, {5}, 1},
      {"an unknown required word matches nothing", {"harbour", "nowhere"}, 100, {}, 0},
      {"an unknown excluded word is ignored", {"mast", "-nowhere"}, 100, {5}, 1},
      {"a word without occurrences", {"unused"}, 100, {}, 0},
  };
  // A new search object per case keeps one case's hits and total from leaking into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RankedQuery query = QueryOf(c.items);
    query.distance = c.distance;
    query.apart = c.apart;
    query.divisionTo = c.divisionTo;
    RankedSearch search(core_->catalog());
    ASSERT_EQ(search.Run(query, c.limit), result::Ok);
    EXPECT_EQ(IdsOf(search), c.ids);
    EXPECT_EQ(search.total(), c.total);
  }
}

TEST_F(RankedSearchTest, FindsWhatTheFirstFoundSearchMisses) {
  // A page of three hits makes the engine's first-found walk stop after the three newest harbour
  // documents.
  env_.SetSetting("output", "HitsPerPage", "3");
  Build(HarbourDocs());
  // The engine stops at the three newest documents and ranks only those.
  EXPECT_EQ(Search("harbour"), (std::vector<std::uint32_t>{11, 10, 8}));
  RankedSearch search(core_->catalog());
  // The ranked search is given the same hit limit and returns the three densest, which are the
  // oldest. Its total still counts all ten harbour documents.
  ASSERT_EQ(search.Run(QueryOf({"harbour"}), core_->maximumHits()), result::Ok);
  EXPECT_EQ(IdsOf(search), (std::vector<std::uint32_t>{0, 1, 5}));
  EXPECT_EQ(search.total(), 10u);
  // The hits carry each item's count, 0 for an excluded one.
  ASSERT_EQ(search.Run(QueryOf({"-boats", "harbour"}), 1), result::Ok);
  ASSERT_EQ(search.hits().size(), 1u);
  EXPECT_EQ(search.hits()[0]->counts[0], 0u);
  EXPECT_EQ(search.hits()[0]->counts[1], 3u);
  EXPECT_EQ(std::string(search.hits()[0]->path), DocPath(5));
}

TEST_F(RankedSearchTest, DateConditionChecksEveryCandidate) {
  Build(HarbourDocs());
  struct Case {
    RankedDateMode mode;
    std::int32_t days;
    std::vector<std::uint32_t> ids;
    std::uint32_t total;
  };
  // Every file was just written; document 9's file is missing.
  for (const Case& c :
       {Case{RankedDateMode::kNewer, 1, {5}, 1}, Case{RankedDateMode::kOlder, 1, {}, 0},
        Case{static_cast<RankedDateMode>(7), 1, {}, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    RankedQuery query = QueryOf({"mast"});
    query.dateMode = c.mode;
    query.days = c.days;
    RankedSearch search(core_->catalog());
    ASSERT_EQ(search.Run(query, 1), result::Ok);
    EXPECT_EQ(IdsOf(search), c.ids);
    EXPECT_EQ(search.total(), c.total);
  }
}

TEST_F(RankedSearchTest, RefusesQueriesItCannotRun) {
  RankedSearch before(core_->catalog());
  // A search run before Build reports NotInitialised, not NotReady.
  EXPECT_EQ(before.Run(RankedQuery{}, 10), result::NotInitialised);
  Build(HarbourDocs());
  RankedSearch search(core_->catalog());
  EXPECT_EQ(search.Run(RankedQuery{}, 10), result::NotReady);
  // A query made only of excluded items is refused like an empty one.
  EXPECT_EQ(search.Run(QueryOf({"-harbour"}), 10), result::NotReady);
  // One item over kMaxQueryWords is refused, while exactly kMaxQueryWords repeated items run and
  // still match the ten harbour documents.
  EXPECT_EQ(search.Run(QueryOf(std::vector<std::string>(kMaxQueryWords + 1, "harbour")), 10),
            result::NotReady);
  ASSERT_EQ(search.Run(QueryOf(std::vector<std::string>(kMaxQueryWords, "harbour")), 1),
            result::Ok);
  EXPECT_EQ(search.total(), 10u);
}

// A document of the random corpus as the reference sees it.
struct RefDoc {
  // The document's length, the denominator of its density.
  std::uint32_t wordCount;
  // Word to ascending positions, as generated. Words absent from the document have no key.
  std::map<std::string, std::vector<std::uint32_t>> positions;
};

// An item's positions in a document by the plain definitions: a term's are
// the union of its words', a phrase's the starts of its runs.
std::vector<std::uint32_t> RefPositions(const RefDoc& doc, const std::vector<std::string>& item) {
  // A term's positions are the union of its '|' alternatives'. The set removes duplicates when the
  // same word appears twice.
  const auto termPositions = [&doc](const std::string& term) {
    std::set<std::uint32_t> all;
    std::istringstream words(term);
    for (std::string word; std::getline(words, word, '|');) {
      const auto found = doc.positions.find(word);
      if (found != doc.positions.end()) all.insert(found->second.begin(), found->second.end());
    }
    return all;
  };
  std::vector<std::string> terms;
  std::istringstream split(item[0]);
  for (std::string term; split >> term;) terms.push_back(term);
  std::vector<std::set<std::uint32_t>> sets;
  for (const std::string& term : terms) sets.push_back(termPositions(term));
  std::vector<std::uint32_t> starts;
  // A phrase starts at p when term j occurs at p + j. For "harbour boats" in doc 0 (harbour 1, 5;
  // boats 2, 6) the starts are 1 and 5. Items are never empty here, so sets[0] exists.
  for (std::uint32_t p : sets[0]) {
    bool run = true;
    for (std::size_t j = 1; j < sets.size(); ++j) run = run && sets[j].count(p + j) != 0;
    if (run) starts.push_back(p);
  }
  return starts;
}

// Whether one position of each list, all inside lo..hi, lie within a window
// (max - min < window): every combination tried.
bool RefWindow(const std::vector<std::vector<std::uint32_t>>& lists, std::size_t k,
               std::uint32_t lo, std::uint32_t hi, std::uint32_t low, std::uint32_t high,
               std::uint32_t window) {
  // Once every list has given one position, the combination fits when its span is below the
  // window. With lists {1,5} and {2,6} and window 5, the pair 1, 2 gives span 1 and succeeds.
  if (k == lists.size()) return high - low < window;
  for (std::uint32_t p : lists[k]) {
    if (p < lo || p > hi) continue;
    // The first list seeds both low and high, so the caller's initial low and high are ignored.
    // The search tries every combination and stops at the first that fits.
    if (RefWindow(lists, k + 1, lo, hi, k == 0 ? p : std::min(low, p),
                  k == 0 ? p : std::max(high, p), window)) {
      return true;
    }
  }
  return false;
}

TEST_F(RankedSearchTest, TopHitsAreAFullSortOfEveryMatch) {
  // A fixed seed makes any failing round reproduce with the same corpus and queries.
  std::mt19937 random(20261216);
  const std::vector<std::string> vocabulary = {"alpha", "beta", "gamma", "delta", "omega"};
  std::vector<Doc> docs(80);
  std::vector<RefDoc> refs(docs.size());
  for (std::size_t id = 0; id < docs.size(); ++id) {
    // Documents run from 4 to 33 words long.
    const std::uint32_t wordCount = 4 + random() % 30;
    docs[id].wordCount = refs[id].wordCount = wordCount;
    // Few distinct densities: many ties.
    for (std::uint32_t p = 0; p < wordCount; ++p) {
      // About a third of positions carry a word. Positions are pushed in increasing order, so each
      // list stays sorted.
      if (random() % 3 != 0) continue;
      refs[id].positions[vocabulary[random() % vocabulary.size()]].push_back(p);
    }
    for (const auto& [word, positions] : refs[id].positions)
      docs[id].words.push_back({word, positions});
  }
  Build(docs);

  // One term in four gets a second alternative, which may be the same word again.
  const auto randomTerm = [&] {
    std::string term = vocabulary[random() % vocabulary.size()];
    if (random() % 4 == 0) term += "|" + vocabulary[random() % vocabulary.size()];
    return term;
  };
  RankedSearch search(core_->catalog());
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> items;
    std::vector<bool> excluded;
    const std::size_t itemCount = 1 + random() % 3;
    for (std::size_t k = 0; k < itemCount; ++k) {
      std::string item = randomTerm();
      if (random() % 4 == 0) item += " " + randomTerm();
      // The first item is never excluded, so every query has a required item and avoids the
      // NotReady refusal.
      const bool exclude = k > 0 && random() % 4 == 0;
      items.push_back((exclude ? "-" : "") + item);
      excluded.push_back(exclude);
    }
    RankedQuery query = QueryOf(items);
    std::uint32_t required = 0;
    for (bool e : excluded) required += e ? 0 : 1;
    // About a third of rounds set a distance of 1 to 8, half of them apart. Of the rest, about a
    // third set a division starting at 0 to 59 and spanning 0 to 49 more.
    if (random() % 3 == 0) {
      query.distance = 1 + random() % 8;
      query.apart = random() % 2 == 0;
    } else if (random() % 3 == 0) {
      query.divisionFrom = random() % 60;
      query.divisionTo = query.divisionFrom + random() % 50;
    }
    // The limit covers 0 to 11, so count-only runs are included.
    const std::uint32_t limit = random() % 12;
    std::string described;
    for (const std::string& item : items) described += "[" + item + "] ";
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << " limit " << limit << ": " << described << "distance "
                 << query.distance << (query.apart ? " apart" : "") << " division "
                 << query.divisionFrom << ".." << query.divisionTo);

    // The reference: every document tested by the definitions, then sorted.
    struct Match {
      double density;
      std::uint32_t id;
    };
    std::vector<Match> matches;
    // The window is the larger of the distance and the number of required items, one less when
    // apart. For example, distance 3 with 4 required items gives 4, or 3 when apart.
    std::uint32_t window = query.distance == 0 ? 0 : std::max(query.distance, required);
    if (window != 0 && query.apart) window -= 1;
    for (std::uint32_t id = 0; id < refs.size(); ++id) {
      const RefDoc& doc = refs[id];
      std::vector<std::vector<std::uint32_t>> lists;
      bool match = true;
      std::uint64_t sum = 0;
      for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string text = excluded[k] ? items[k].substr(1) : items[k];
        const std::vector<std::uint32_t> positions = RefPositions(doc, {text});
        if (excluded[k]) {
          match = match && positions.empty();
        } else {
          match = match && !positions.empty();
          lists.push_back(positions);
          // Density sums the occurrences, or phrase starts, of required items only. Excluded items
          // add nothing.
          sum += positions.size();
        }
      }
      if (!match) continue;
      // The division bounds are percentages of the word count, rounded down. The 64-bit product
      // keeps them exact: from 30 with 25 words gives lo 7.
      const std::uint32_t lo = std::uint64_t{query.divisionFrom} * doc.wordCount / 100;
      const std::uint32_t hi = std::uint64_t{query.divisionTo} * doc.wordCount / 100;
      const auto inside = [lo, hi](const std::vector<std::uint32_t>& list) {
        return std::any_of(list.begin(), list.end(),
                           [lo, hi](std::uint32_t p) { return p >= lo && p <= hi; });
      };
      if (query.distance != 0) {
        if (!std::all_of(lists.begin(), lists.end(), inside)) continue;
        // A match must find a fitting combination when not apart, and must find none when apart.
        // Equality with apart rejects the other case.
        if (RefWindow(lists, 0, lo, hi, 0, 0, window) == query.apart) continue;
      } else if (!std::all_of(lists.begin(), lists.end(), inside)) {
        continue;
      }
      matches.push_back({static_cast<double>(sum) / doc.wordCount, id});
    }
    // Densest first, and on equal density the higher id first, which is the tie order the table
    // expects.
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
      return a.density > b.density || (a.density == b.density && a.id > b.id);
    });
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < matches.size() && i < limit; ++i) expected.push_back(matches[i].id);

    ASSERT_EQ(search.Run(query, limit), result::Ok);
    EXPECT_EQ(IdsOf(search), expected);
    // The total counts every match, however small the limit.
    EXPECT_EQ(search.total(), matches.size());
  }
}

// With a limit no search reaches, the engine ranks every match too: both
// searches must then agree on plain words, hit for hit.
TEST_F(RankedSearchTest, AgreesWithTheEngineWhenTheEngineSeesEveryMatch) {
  // A page larger than the 120 documents lets the engine's walk reach every match, so its ranking
  // covers everything too.
  env_.SetSetting("output", "HitsPerPage", "100000");
  std::mt19937 random(7);
  const std::vector<std::string> vocabulary = {"red", "green", "blue", "black"};
  std::vector<Doc> docs(120);
  for (Doc& doc : docs) {
    doc.wordCount = 5 + random() % 40;
    std::map<std::string, Positions> positions;
    for (std::uint32_t p = 0; p < doc.wordCount; ++p) {
      if (random() % 2 == 0) positions[vocabulary[random() % vocabulary.size()]].push_back(p);
    }
    doc.words.assign(positions.begin(), positions.end());
  }
  Build(docs);
  RankedSearch search(core_->catalog());
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> words;
    std::string text;
    const std::size_t count = 1 + random() % 3;
    for (std::size_t k = 0; k < count; ++k) {
      // The first word is never excluded, keeping each query runnable by both searches.
      std::string word =
          (k > 0 && random() % 4 == 0 ? "-" : "") + vocabulary[random() % vocabulary.size()];
      text += (k > 0 ? " " : "") + word;
      words.push_back(word);
    }
    // Half the rounds use no distance. The rest draw 0 to 5, so a zero can still occur there, and
    // apart is only set with a non-zero distance.
    const std::uint32_t distance = random() % 2 == 0 ? 0 : random() % 6;
    const bool apart = distance != 0 && random() % 2 == 0;
    SCOPED_TRACE(text + " distance " + std::to_string(distance) + (apart ? " apart" : ""));
    // The engine call receives the negation of apart.
    ASSERT_EQ(core_->InitSearchEx(text.c_str(), "", distance, !apart, 0, 0), result::Ok);
    ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
    RankedQuery query = QueryOf(words);
    query.distance = distance;
    query.apart = apart;
    ASSERT_EQ(search.Run(query, core_->maximumHits()), result::Ok);
    EXPECT_EQ(IdsOf(search), HitIds());
    EXPECT_EQ(search.total(), core_->hitCount());
    // Per-item counts are compared for each hit both searches returned, in the same order.
    for (std::size_t i = 0; i < search.hits().size() && i < core_->hitCount(); ++i) {
      for (std::size_t k = 0; k < count; ++k) {
        EXPECT_EQ(search.hits()[i]->counts[k], core_->hits()[i]->counts[k]);
      }
    }
  }
}

}  // namespace
}  // namespace quorvan::test
