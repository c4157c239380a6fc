// The choice of a filter for a file name through the extension map.

#include <cstring>

#include "core/EngineCore.h"
#include "settings/SettingsFile.h"

namespace quorvan {

namespace {

// Key list and value capacities of the "ExtensionMap" section.
constexpr std::uint32_t kKeyListCapacity = 4096;
constexpr std::uint32_t kValueCapacity = 260;

// Only A to Z are folded; bytes from 0x80 up compare as they are.
unsigned char LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; }

// Returns the difference of the first differing folded bytes, else orders a prefix first: "htm"
// against "html" gives -1.
int CompareNoCase(const std::string& a, const std::string& b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    int d = LowerAscii(static_cast<unsigned char>(a[i])) -
            LowerAscii(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

bool ExtensionLess::operator()(const std::string& a, const std::string& b) const {
  return CompareNoCase(a, b) < 0;
}

FilterKind EngineCore::FilterKindFor(const char* fileName) const {
  if (fileName == nullptr) return kFilterNone;
  const char* dot = std::strrchr(fileName, '.');
  if (dot == nullptr) return kFilterNone;
  auto found = extensionMap_.find(std::string(dot + 1));
  if (found == extensionMap_.end()) return kFilterNone;
  // A tag's index is taken as its FilterKind value; any tag not among these four yields
  // kFilterNone.
  static const char* const kTags[] = {"@text", "@word", "@excel", "@html"};
  for (int kind = 0; kind < 4; ++kind) {
    if (CompareNoCase(found->second, kTags[kind]) == 0) return static_cast<FilterKind>(kind);
  }
  return kFilterNone;
}

void EngineCore::LoadExtensionMap() {
  extensionMap_.clear();
  std::string keys = SettingsFile::ReadString(settingsPath_, "ExtensionMap", nullptr, "",
                                              kKeyListCapacity);
  // The key list holds names each ended by a NUL and stops at an empty name: "txt\0htm\0\0" yields
  // "txt", then "htm", and stops at offset 8.
  for (std::size_t at = 0; at < keys.size() && keys[at] != '\0';) {
    std::size_t end = keys.find('\0', at);
    // A last name with no NUL after it runs to the string's end.
    if (end == std::string::npos) end = keys.size();
    std::string key = keys.substr(at, end - at);
    std::string tag =
        SettingsFile::ReadString(settingsPath_, "ExtensionMap", key.c_str(), "", kValueCapacity);
    // Keys that differ only in ASCII case count as one.
    if (!tag.empty()) extensionMap_.emplace(std::move(key), std::move(tag));  // first value wins
    at = end + 1;
  }
}

}  // namespace quorvan
