/*
 * Maps a file name to a filter kind through the settings file's "ExtensionMap" section. Load
 * clears the map and refills it, so UseDefaultsWhenEmpty takes effect only after Load. KindFor
 * looks up the text after the last dot in the case-insensitive map and turns the stored tag into a
 * kind with FilterKindOfTag.
 */
#include "filters/ExtensionMap.h"

#include <cstring>

#include "base/Ascii.h"
#include "base/KeyList.h"
#include "settings/SettingsFile.h"

namespace quorvan {

namespace {

// Key list and value capacities of the "ExtensionMap" section.
constexpr std::uint32_t kKeyListCapacity = 4096;
constexpr std::uint32_t kValueCapacity = 260;

}  // namespace

FilterKind FilterKindOfTag(const std::string& tag) {
  // The loop bound kFilterNone equals the tag count, so a tag's index is its kind.
  for (int kind = 0; kind < kFilterNone; ++kind) {
    if (EqualAsciiNoCase(tag, kFilterTags[kind])) return static_cast<FilterKind>(kind);
  }
  return kFilterNone;
}

bool ExtensionLess::operator()(const std::string& a, const std::string& b) const {
  return CompareAsciiNoCase(a, b) < 0;
}

FilterKind ExtensionMap::KindFor(const char* fileName) const {
  if (fileName == nullptr) return kFilterNone;
  // The last dot decides: "a.tar.gz" looks up "gz".
  const char* dot = std::strrchr(fileName, '.');
  if (dot == nullptr) return kFilterNone;
  auto found = entries_.find(std::string(dot + 1));
  if (found == entries_.end()) return kFilterNone;
  return FilterKindOfTag(found->second);
}

void ExtensionMap::Load(const std::string& settingsPath) {
  entries_.clear();
  std::string keys =
      SettingsFile::ReadString(settingsPath, "ExtensionMap", nullptr, "", kKeyListCapacity);
  for (std::string& key : SplitKeyList(keys)) {
    std::string tag =
        SettingsFile::ReadString(settingsPath, "ExtensionMap", key.c_str(), "", kValueCapacity);
    if (!tag.empty()) entries_.emplace(std::move(key), std::move(tag));  // first value wins
  }
}

void ExtensionMap::UseDefaultsWhenEmpty() {
  if (!entries_.empty()) return;
  entries_.emplace("txt", "@text");
  entries_.emplace("htm", "@html");
  entries_.emplace("html", "@html");
}

}  // namespace quorvan
