// Query setup: turns the client's query text into resolved query words and
// fixes the page sizes, the word window, the division and the date filter.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "search/CandidateTests.h"
#include "search/Division.h"
#include "search/HitLimit.h"
#include "search/Query.h"
#include "settings/SettingsFile.h"
#include "store/Dictionary.h"

namespace quorvan {

namespace {

constexpr std::uint32_t kSettingCapacity = 20;  // characters read for a page size or division

// Reads one decimal integer at *text the way "%d" does: leading white space
// skipped, an optional sign, then digits. False when no digit follows; *text
// then stays where it was. Values beyond the 32-bit range saturate.
bool ScanDecimal(const char** text, std::int32_t* value) {
  const char* p = *text;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    magnitude = std::min(kLimit, magnitude * 10 + (*p - '0'));
  }
  std::int64_t signedValue = negative ? -magnitude : magnitude;
  signedValue = std::clamp<std::int64_t>(signedValue, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
  *value = static_cast<std::int32_t>(signedValue);
  *text = p;
  return true;
}

// Reads "output"/`key` as "%d" does, at least 1; text without a number
// keeps `current` (or `fallback` before the first setup).
std::int32_t ReadPageSetting(const std::string& settingsPath, const char* key,
                             const char* fallbackText, std::int32_t fallback,
                             std::int32_t current) {
  const std::string text =
      SettingsFile::ReadString(settingsPath, "output", key, fallbackText, kSettingCapacity);
  const char* p = text.c_str();
  std::int32_t value = 0;
  // A text without a number keeps the value of the previous setup; before the
  // first setup there is none, and the default serves.
  if (!ScanDecimal(&p, &value)) value = current >= 1 ? current : fallback;
  return std::max(value, std::int32_t{1});
}

}  // namespace

HitLimit ReadHitLimit(const std::string& settingsPath, const HitLimit& previous) {
  HitLimit limit;
  limit.hitsPerPage =
      ReadPageSetting(settingsPath, "HitsPerPage", "200", 200, previous.hitsPerPage);
  limit.hitPages = ReadPageSetting(settingsPath, "HitPages", "1", 1, previous.hitPages);
  // Both are at least 1; a product beyond 32 bits means "no limit" in practice.
  const std::uint64_t product =
      static_cast<std::uint64_t>(limit.hitsPerPage) * static_cast<std::uint64_t>(limit.hitPages);
  limit.maximumHits = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(product, std::numeric_limits<std::uint32_t>::max()));
  return limit;
}

Query::Query(const Catalog& catalog, const std::string& settingsPath)
    : catalog_(catalog), settingsPath_(settingsPath) {}

void Query::Reset() {
  searchTime_ = 0;
  dateMode_ = 0;
  days_ = 0;
  cursors_.fill(nullptr);
  distance_ = 0;
  maxDistance_ = true;
  divisionFrom_ = 0;
  divisionTo_ = 100;
  queryWordCount_ = 0;
  ClearHits();
}

Division ReadDivision(const std::string& text) {
  Division division;
  const char* p = text.c_str();
  if (ScanDecimal(&p, &division.low)) ScanDecimal(&p, &division.high);
  // Taken as unsigned, a negative bound counts as above 100.
  std::uint32_t from = static_cast<std::uint32_t>(division.low);
  std::uint32_t to = static_cast<std::uint32_t>(division.high);
  if (from > 100) from = 100;
  if (from > 0) from -= 1;
  if (to > 100) to = 100;
  if (from > to) std::swap(from, to);
  division.from = from;
  division.to = to;
  return division;
}

std::string Division::ReadAs() const {
  return std::to_string(from == 0 ? 0 : from + 1) + " " + std::to_string(to);
}

void Query::SetDivision(const char* where) {
  if (where == nullptr || where[0] == '\0') return;  // the whole document: 0 .. 100
  const Division division = ReadDivision(
      SettingsFile::ReadString(settingsPath_, "Divisions", where, "0 100", kSettingCapacity));
  divisionFrom_ = division.from;
  divisionTo_ = division.to;
}

Result Query::InitSearch(const char* query) {
  if (!catalog_.initialised()) return result::NotInitialised;
  if (query == nullptr) return result::EmptyQuery;

  Reset();
  wrongSearchWord_[0] = '\0';
  maximumHits_ = 0;

  const HitLimit limit = ReadHitLimit(settingsPath_, {hitsPerPage_, hitPages_, maximumHits_});
  hitsPerPage_ = limit.hitsPerPage;
  hitPages_ = limit.hitPages;
  maximumHits_ = limit.maximumHits;

  bool anyRequired = false;
  const char* p = query;
  try {
    std::string word;
    while (*p != '\0' && queryWordCount_ < kMaxQueryWords) {
      while (*p == ' ') ++p;
      if (*p == '\0') break;
      const bool excluded = (*p == '-');
      if (excluded) ++p;
      if (*p == '\0') break;  // a trailing '-' is dropped
      const char* start = p;
      while (*p != '\0' && *p != ' ') ++p;
      word.assign(start, p);

      // A word longer than any stored word cannot be in the dictionary.
      DictEntry* entry = nullptr;
      if (word.size() <= kMaxWordLength) {
        entry = catalog_.dictionary()->FindOrInsert(word.c_str(), HashWord(word.c_str()), false);
      }
      if (entry != nullptr) {
        queryWords_[queryWordCount_] = entry;
        excluded_[queryWordCount_] = excluded ? 1 : 0;
        ++queryWordCount_;
        anyRequired = anyRequired || !excluded;
      } else if (!excluded) {
        const std::size_t kept = std::min(word.size(), sizeof(wrongSearchWord_) - 1);
        std::memcpy(wrongSearchWord_, word.data(), kept);
        wrongSearchWord_[kept] = '\0';
        Reset();
        return result::WordNotFound;
      }
      // An unknown excluded word cannot occur in any document: dropped.
    }
  } catch (const std::bad_alloc&) {
    Reset();
    return result::OutOfMemory;
  }

  if (!anyRequired) {
    Reset();
    return result::NoSearchWord;
  }
  return result::Ok;
}

Result Query::InitSearchEx(const char* query, const char* where, std::uint32_t distance,
                           bool maxDistance, std::int32_t dateMode, std::int32_t days) {
  const Result r = InitSearch(query);
  dateMode_ = dateMode;
  days_ = days;
  if (result::Failed(r)) return r;

  maxDistance_ = maxDistance;
  std::uint32_t required = 0;
  for (std::uint32_t i = 0; i < queryWordCount_; ++i) {
    if (excluded_[i] == 0) ++required;
  }
  distance_ = EffectiveDistance(distance, required, maxDistance);
  SetDivision(where);
  return r;
}

const char* Query::QueryWordText(std::uint32_t i) const {
  const Dictionary* dictionary = catalog_.dictionary();
  if (i >= queryWordCount_ || queryWords_[i] == nullptr || dictionary == nullptr) return "";
  const char* text = dictionary->WordText(queryWords_[i]->wordOffset);
  return text != nullptr ? text : "";
}

}  // namespace quorvan
