#pragma once
// The checks a search makes of each candidate document, shared by the
// engine's first-found walk (ExecuteSearch.cpp) and the ranked search
// (RankedSearch.cpp) so that both let the same documents through: the step
// along an occurrence chain, the division and the word window over the
// required words' positions, and the file's existence and date.

#include <cstdint>
#include <span>

#include "platform/FileLookup.h"
#include "store/Dictionary.h"
#include "store/WordIndex.h"

namespace quorvan {

// The positions of one required query item in the candidate document, in
// ascending order; null when they cannot be read (a damaged catalog), which
// fails every test below.
struct PositionList {
  const std::uint32_t* positions = nullptr;
  std::uint32_t count = 0;
};

// The record following `record` in its chain, or null when the chain ends,
// the record is missing or the chain does not descend (a damaged catalog).
// Inline, with the word index passed in: a walk takes this step for every
// record of every query word's chain.
inline const WordMapRecord* NextInChain(const WordIndex& wordIndex, const WordMapRecord& record) {
  if (record.previousRecord == kNoRecord) return nullptr;
  const WordMapRecord* next = wordIndex.GetRecord(record.previousRecord);
  // Chains strictly descend; one that does not is damaged and ends here, so
  // that no walk can circle.
  if (next == nullptr || next->documentId >= record.documentId) return nullptr;
  return next;
}

// True when the division from..to percent is the whole document: no position test.
inline bool WholeDocument(std::uint32_t divisionFrom, std::uint32_t divisionTo) {
  return divisionFrom == 0 && divisionTo >= 100;
}

// True when every list has a position inside the division of a document of
// `wordCount` words.
bool InsideDivision(std::span<const PositionList> lists, std::uint32_t divisionFrom,
                    std::uint32_t divisionTo, std::uint32_t wordCount);

// True when one position of every list lies within a window of `distance`
// positions (high - low < distance), all inside the division; with
// `maxDistance` false, true when they never do. `distance` is the window as
// EffectiveDistance gives it.
bool WindowTest(std::span<const PositionList> lists, std::uint32_t divisionFrom,
                std::uint32_t divisionTo, std::uint32_t wordCount, std::uint32_t distance,
                bool maxDistance);

// The window a query setup's distance stands for with `required` required
// items: at least one word per item; one less when the items must stay apart.
// 0 stays 0 (no window).
std::uint32_t EffectiveDistance(std::uint32_t distance, std::uint32_t required, bool maxDistance);

// The documents modified after this moment pass date mode 1, those before it
// mode 2 (file time units, now less `days` days).
std::int64_t DateLimit(std::int32_t days);

// Whether the candidate's file lets it through: it must exist, and with date
// mode 1 or 2 its last-write time must be after or before `dateLimit`; no
// file passes another date mode. One look-up through `files`.
bool FilePasses(platform::FileLookup& files, const char* path, std::int32_t dateMode,
                std::int64_t dateLimit);

}  // namespace quorvan
