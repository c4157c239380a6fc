#pragma once
// Access to the settings file QuorVan.ini. Nothing is cached: each value is
// read from the file at the moment it is asked for, so an edited value takes
// effect at the next operation that reads it. Each owner fixes its settings
// path when it is constructed (GetSettingsPath) and passes it to every read.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Profile.h"

namespace quorvan {

inline constexpr std::uint32_t kMaxPath = 260;  // path characters including the NUL

class SettingsFile {
 public:
  // The full path of QuorVan.ini: the folder named by the environment variable
  // "windir" ("c:\" when it is not set), a '\' added when missing, then the name.
  static std::string GetSettingsPath();

  // The catalog folder: "index"/"Catalog" (default "c:\", capacity 260), with a
  // '\' appended when the value is empty or does not end in one.
  static std::string GetCatalogFolder(const std::string& settingsPath);

  // The value as the C library's decimal text-to-long conversion reads it:
  // leading white space skipped, an optional sign, then digits up to the first
  // other character; no digits gives 0. At most 31 characters are read; the
  // default is passed as its decimal text.
  static std::int32_t ReadInt(const std::string& settingsPath, const char* section, const char* key,
                              std::int32_t defaultValue);
  // The number ReadInt makes of a value's text (the same conversion), so that
  // a writer can judge a value as the engine will read it.
  static std::int32_t ParseInt(const std::string& text);

  // The value cut to capacity - 1 characters (the default when absent).
  // With `key` null: the section's key names, each followed by a NUL (the
  // returned string holds those NULs; its own terminator, c_str()[size()],
  // is the second NUL that ends the list). A list cut at the capacity ends
  // with the cut name and its NUL. A missing or empty section gives the
  // default as a plain value.
  static std::string ReadString(const std::string& settingsPath, const char* section,
                                const char* key, const char* defaultValue, std::uint32_t capacity);

  // The values of several keys (none null) at once, in order, each as
  // ReadString gives it; the file is read once for all of them. Empty (no
  // values at all) when memory runs out.
  static std::vector<std::string> ReadStrings(const std::string& settingsPath,
                                              std::span<const platform::ProfileValue> wanted,
                                              std::uint32_t capacity);

  // Writes (value non-null) or deletes (value null) a key; a null key deletes
  // the section. False when the file cannot be written.
  static bool WriteString(const std::string& settingsPath, const char* section, const char* key,
                          const char* value);
};

}  // namespace quorvan
