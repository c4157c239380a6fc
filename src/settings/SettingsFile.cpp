#include "settings/SettingsFile.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "platform/Environment.h"
#include "platform/Profile.h"

namespace quorvan {
namespace {

constexpr const char* kSettingsName = "QuorVan.ini";
constexpr std::uint32_t kIntCapacity = 32;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decimal text to a 32-bit value the way a 32-bit strtol reads it: white
// space, an optional sign, digits; values beyond the range stick at its ends,
// so the result is the same on every platform.
std::int32_t ParseDecimal(const char* text) {
  while (IsSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  std::int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > static_cast<std::int64_t>(INT32_MAX) + 1)
      value = static_cast<std::int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::string SettingsFile::GetSettingsPath() {
  std::string folder;
  // A value that would not fit the platform's path buffer counts as unset, as
  // does an empty one (the system reports both as no value).
  if (!platform::ReadEnvironmentVariable("windir", &folder) || folder.empty() ||
      folder.size() >= kMaxPath) {
    folder = "c:\\";
  }
  if (folder.back() != '\\') folder += '\\';
  return folder + kSettingsName;
}

std::string SettingsFile::GetCatalogFolder(const std::string& settingsPath) {
  std::string folder = ReadString(settingsPath, "index", "Catalog", "c:\\", kMaxPath);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

std::int32_t SettingsFile::ReadInt(const std::string& settingsPath, const char* section,
                                   const char* key, std::int32_t defaultValue) {
  const std::string text =
      ReadString(settingsPath, section, key, std::to_string(defaultValue).c_str(), kIntCapacity);
  return ParseDecimal(text.c_str());
}

std::int32_t SettingsFile::ParseInt(const std::string& text) {
  return ParseDecimal(text.substr(0, kIntCapacity - 1).c_str());
}

std::string SettingsFile::ReadString(const std::string& settingsPath, const char* section,
                                     const char* key, const char* defaultValue,
                                     std::uint32_t capacity) {
  if (capacity == 0) return std::string();
  try {
    std::vector<char> buffer(capacity, '\0');
    std::uint32_t length = platform::ProfileReadString(section, key, defaultValue, buffer.data(),
                                                       capacity, settingsPath.c_str());
    if (length >= capacity) length = capacity - 1;
    std::string value(buffer.data(), length);
    // A list keeps each name's NUL, also that of a name cut at the capacity.
    if ((key == nullptr || section == nullptr) && !value.empty() && value.back() != '\0')
      value += '\0';
    return value;
  } catch (const std::bad_alloc&) {
    return std::string();
  }
}

std::vector<std::string> SettingsFile::ReadStrings(const std::string& settingsPath,
                                                   std::span<const platform::ProfileValue> wanted,
                                                   std::uint32_t capacity) {
  try {
    return platform::ProfileReadStrings(wanted, capacity, settingsPath.c_str());
  } catch (const std::bad_alloc&) {
    return {};
  }
}

bool SettingsFile::WriteString(const std::string& settingsPath, const char* section,
                               const char* key, const char* value) {
  return platform::ProfileWriteString(section, key, value, settingsPath.c_str());
}

}  // namespace quorvan
