#pragma once
// A query as the tool and the search page put it to the ranked search: items
// that each stand for one or more dictionary words. The component's clients
// keep the engine's own query text (Query::InitSearchEx); this form exists for
// what that text cannot say: alternatives (a prefix's words, a word's accented
// forms) and phrases.
//
// Entries point into the catalog's dictionary: valid while that catalog stays
// loaded. Thread notes: a plain value; build it on one thread, then share it
// read-only.

#include <cstdint>
#include <string>
#include <vector>

#include "store/Dictionary.h"

namespace quorvan {

// One position of a query: a document holds the term where it holds any of
// its words. A plain word has one entry; `light*` has every catalog word that
// begins with "light"; `cafe` has "cafe" and "café" when the catalog holds both.
struct QueryTerm {
  std::string text;                       // as the user typed it, for messages and marking
  std::vector<const DictEntry*> entries;  // never empty in a built query
};

// A required or excluded part of the query: one term, or a phrase whose terms
// must stand at consecutive word positions in this order.
struct QueryItem {
  std::vector<QueryTerm> terms;  // one term: a word; more: a phrase
  bool excluded = false;
};

// Which documents the modification date lets through (the engine's date modes).
enum class RankedDateMode : std::int32_t {
  kAny = 0,
  kNewer = 1,  // changed within `days` days
  kOlder = 2,  // changed before `days` days ago
};

struct RankedQuery {
  std::vector<QueryItem> items;    // at least one required item in a query worth running
  std::uint32_t distance = 0;      // 0: the required items anywhere in a document
  bool apart = false;              // the required items must never come within `distance`
  std::uint32_t divisionFrom = 0;  // percent of the document's words
  std::uint32_t divisionTo = 100;
  RankedDateMode dateMode = RankedDateMode::kAny;
  std::int32_t days = 0;
};

}  // namespace quorvan
