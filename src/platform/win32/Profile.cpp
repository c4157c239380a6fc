/*
 * Reads and writes values in INI files through the private profile functions. ProfileReadStrings
 * reads a list of values into one shared buffer, one byte longer than the capacity passed down,
 * and cuts each result to at most capacity - 1 characters.
 */
#include "platform/Profile.h"

#include <windows.h>

#include <algorithm>

namespace quorvan::platform {

std::uint32_t ProfileReadString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t capacity, const char* iniPath) {
  if (buffer == nullptr || capacity == 0) return 0;
  const std::uint32_t length =
      GetPrivateProfileStringA(section, key, defaultValue, buffer, capacity, iniPath);
  // A list cut at the capacity ends in two NULs; not every implementation of
  // the ANSI function writes the second one.
  if ((section == nullptr || key == nullptr) && capacity >= 2 && length == capacity - 2) {
    buffer[capacity - 1] = '\0';
  }
  return length;
}

std::vector<std::string> ProfileReadStrings(std::span<const ProfileValue> wanted,
                                            std::uint32_t capacity, const char* iniPath) {
  std::vector<std::string> values;
  values.reserve(wanted.size());
  std::vector<char> buffer(capacity + std::size_t{1}, '\0');
  for (const ProfileValue& value : wanted) {
    const std::uint32_t length = ProfileReadString(value.section, value.key, value.defaultValue,
                                                   buffer.data(), capacity, iniPath);
    values.emplace_back(buffer.data(), capacity == 0 ? 0 : std::min(length, capacity - 1));
  }
  return values;
}

bool ProfileWriteString(const char* section, const char* key, const char* value,
                        const char* iniPath) {
  // A null key or value is passed on to the API, which then deletes the section or the key; a null
  // section or file is refused here.
  if (section == nullptr || iniPath == nullptr) return false;
  return WritePrivateProfileStringA(section, key, value, iniPath) != 0;
}

}  // namespace quorvan::platform
