#pragma once
// Which filter reads a file: the "ExtensionMap" section of the settings file
// maps a file extension (compared without regard to ASCII case) to a filter
// tag ("@text", "@word", "@excel", "@html", "@pdf", "@epub", also without regard to case).
//
// Thread notes: Load and the other changes happen while no other thread
// reads; during an index run the map is loaded before the enumeration thread
// starts and cleared after it ends, and that thread only calls KindFor.

#include <map>
#include <string>

#include "filters/DocumentFilter.h"

namespace quorvan {

// The tags of the filter kinds, in the order of FilterKind.
inline constexpr const char* kFilterTags[] = {"@text", "@word", "@excel", "@html", "@pdf", "@epub"};
static_assert(sizeof kFilterTags / sizeof kFilterTags[0] == kFilterNone);

// The kind `tag` names, compared without regard to ASCII case; kFilterNone
// for any other text (the whole value counts: "@html ; note" names none).
FilterKind FilterKindOfTag(const std::string& tag);

// Orders file extensions without regard to ASCII case.
struct ExtensionLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class ExtensionMap {
 public:
  using Entries = std::map<std::string, std::string, ExtensionLess>;

  // Replaces the entries with the "ExtensionMap" section of the settings
  // file; keys with an empty value are skipped, a repeated key keeps its
  // first value. Throws std::bad_alloc when memory runs out.
  void Load(const std::string& settingsPath);
  // The standard entries (txt as text, htm and html as HTML) when there are none.
  void UseDefaultsWhenEmpty();
  void Clear() { entries_.clear(); }

  // The filter kind of a file name (without its folder): the text after the
  // last '.'; kFilterNone when there is no '.', no entry or an unknown tag.
  FilterKind KindFor(const char* fileName) const;

  const Entries& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  Entries entries_;
};

}  // namespace quorvan
