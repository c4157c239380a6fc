// Query setup: turns the client's query text into resolved query words and
// fixes the page sizes, the word window, the division and the date filter.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <vector>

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

// The page settings and a division, as query setup reads them.
constexpr platform::ProfileValue kHitsPerPage{"output", "HitsPerPage", "200"};
constexpr platform::ProfileValue kHitPages{"output", "HitPages", "1"};

// A page setting's text read as "%d" does, at least 1; text without a number
// keeps `current` (or `fallback` before the first setup).
std::int32_t PageSetting(const std::string& text, std::int32_t fallback, std::int32_t current) {
  const char* p = text.c_str();
  std::int32_t value = 0;
  // A text without a number keeps the value of the previous setup; before the
  // first setup there is none, and the default serves.
  if (!ScanDecimal(&p, &value)) value = current >= 1 ? current : fallback;
  return std::max(value, std::int32_t{1});
}

// The hit limit of the two page settings' texts.
HitLimit HitLimitOf(const std::string& hitsPerPage, const std::string& hitPages,
                    const HitLimit& previous) {
  HitLimit limit;
  limit.hitsPerPage = PageSetting(hitsPerPage, 200, previous.hitsPerPage);
  limit.hitPages = PageSetting(hitPages, 1, previous.hitPages);
  // Both are at least 1; a product beyond 32 bits means "no limit" in practice.
  const std::uint64_t product =
      static_cast<std::uint64_t>(limit.hitsPerPage) * static_cast<std::uint64_t>(limit.hitPages);
  limit.maximumHits = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(product, std::numeric_limits<std::uint32_t>::max()));
  return limit;
}

// The i-th of `values`, or "" where memory ran out before it was read.
const std::string& ValueAt(const std::vector<std::string>& values, std::size_t i) {
  static const std::string kNone;
  return i < values.size() ? values[i] : kNone;
}

}  // namespace

HitLimit ReadHitLimit(const std::string& settingsPath, const HitLimit& previous) {
  const platform::ProfileValue wanted[] = {kHitsPerPage, kHitPages};
  const std::vector<std::string> values =
      SettingsFile::ReadStrings(settingsPath, wanted, kSettingCapacity);
  return HitLimitOf(ValueAt(values, 0), ValueAt(values, 1), previous);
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

void Query::SetDivision(const std::string& text) {
  const Division division = ReadDivision(text);
  divisionFrom_ = division.from;
  divisionTo_ = division.to;
}

Result Query::InitSearch(const char* query) { return SetUp(query, nullptr, nullptr); }

Result Query::SetUp(const char* query, const char* where, std::string* divisionText) {
  if (!catalog_.initialised()) return result::NotInitialised;
  if (query == nullptr) return result::EmptyQuery;

  Reset();
  wrongSearchWord_[0] = '\0';
  maximumHits_ = 0;

  // The page settings, and the division where one is named, in one reading
  // of the settings.
  const bool readsDivision = where != nullptr && where[0] != '\0' && divisionText != nullptr;
  const platform::ProfileValue wanted[] = {kHitsPerPage, kHitPages, {"Divisions", where, "0 100"}};
  const std::vector<std::string> values = SettingsFile::ReadStrings(
      settingsPath_, std::span(wanted, readsDivision ? 3 : 2), kSettingCapacity);
  if (readsDivision) *divisionText = ValueAt(values, 2);
  const HitLimit limit =
      HitLimitOf(ValueAt(values, 0), ValueAt(values, 1), {hitsPerPage_, hitPages_, maximumHits_});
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
  std::string divisionText;
  const Result r = SetUp(query, where, &divisionText);
  dateMode_ = dateMode;
  days_ = days;
  if (result::Failed(r)) return r;

  maxDistance_ = maxDistance;
  std::uint32_t required = 0;
  for (std::uint32_t i = 0; i < queryWordCount_; ++i) {
    if (excluded_[i] == 0) ++required;
  }
  distance_ = EffectiveDistance(distance, required, maxDistance);
  // The whole document (0 .. 100) unless a division is named.
  if (where != nullptr && where[0] != '\0') SetDivision(divisionText);
  return r;
}

const char* Query::QueryWordText(std::uint32_t i) const {
  const Dictionary* dictionary = catalog_.dictionary();
  if (i >= queryWordCount_ || queryWords_[i] == nullptr || dictionary == nullptr) return "";
  const char* text = dictionary->WordText(queryWords_[i]->wordOffset);
  return text != nullptr ? text : "";
}

}  // namespace quorvan
