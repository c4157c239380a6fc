#pragma once
// Private-profile (INI file) access with the Windows rules the engine relies on.
// On Windows these are GetPrivateProfileStringA / WritePrivateProfileStringA;
// elsewhere our own INI code reproduces them:
//   - section and key names compare without regard to case;
//   - blanks around names and values are trimmed, and one pair of enclosing
//     quotes ('...' or "...") around a value is removed;
//   - lines starting with ';' are comments;
//   - a missing file, section or key yields the default;
//   - values are cut to capacity - 1 characters, lists to capacity - 2.
// Paths are Windows paths (see Paths.h).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvan::platform {

// Copies the value of `key` in `section` (or `defaultValue` when absent) into
// `buffer`, NUL-terminated, cut to capacity - 1 characters.
// With `key` null: the names of all keys of the section, each followed by a NUL,
// the list ended by a second NUL (cut to capacity - 2 characters).
// With `section` null: the names of all sections in the same form.
// Returns the number of characters copied, not counting the final NUL
// (for lists, not counting the second NUL). A capacity of 0 copies nothing.
std::uint32_t ProfileReadString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t capacity, const char* iniPath);

// One value asked of ProfileReadStrings: a key (not null) of a section (not
// null), with its default.
struct ProfileValue {
  const char* section;
  const char* key;
  const char* defaultValue;
};

// The values ProfileReadString would give for each of `wanted` with this
// `capacity`, in order, for a caller that needs several at once: the file is
// read once for all of them (POSIX; Windows reads each as
// ProfileReadString does). A capacity of 0 gives empty values.
std::vector<std::string> ProfileReadStrings(std::span<const ProfileValue> wanted,
                                            std::uint32_t capacity, const char* iniPath);

// Writes `value` for `key` in `section`, creating the file and the section as
// needed. A null `value` deletes the key; a null `key` deletes the whole section.
// Every other line of the file is kept as it was. Returns false when the file
// cannot be written.
bool ProfileWriteString(const char* section, const char* key, const char* value,
                        const char* iniPath);

}  // namespace quorvan::platform
