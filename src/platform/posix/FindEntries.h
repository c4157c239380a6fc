#pragma once
// What the listing emulation (DirectorySearch) and the cached file look-ups
// (FileLookup) share on POSIX: the split of a Windows path into its folder and
// last component, the find record of an entry from stat data, and the look-up
// of one name in a folder the way the Windows file systems find it.

#include <string>
#include <string_view>

#include <sys/stat.h>

#include "platform/DirectorySearch.h"

namespace quorvan::platform {

// Splits a Windows path at its last separator ('\' or '/'): *folder gets the
// folder part up to and including that separator ("X:\" for "X:name", "."
// for a bare name) and the rest is returned, a view into `windowsPath`.
// A plain loop and an assign into the caller's string: a search splits the
// path of every hit.
inline std::string_view SplitFolder(std::string_view windowsPath, std::string* folder) {
  for (std::size_t i = windowsPath.size(); i-- > 0;) {
    if (windowsPath[i] == '\\' || windowsPath[i] == '/') {
      folder->assign(windowsPath.substr(0, i + 1));
      return windowsPath.substr(i + 1);
    }
  }
  if (windowsPath.size() >= 2 && windowsPath[1] == ':') {
    folder->assign(windowsPath.substr(0, 2)).append("\\");
    return windowsPath.substr(2);
  }
  folder->assign(".");
  return windowsPath;
}

// True when `name` holds a wildcard ('*' or '?'): a pattern, not a name.
inline bool HasWildcard(std::string_view name) {
  for (const char c : name) {
    if (c == '*' || c == '?') return true;
  }
  return false;
}

// Fills a find record from stat data. False when the name does not fit.
bool FillRecord(std::string_view name, const struct stat& st, FindRecord* record);

// Looks `name` up in the native folder `folder`: the exact name first, then,
// like the Windows file systems, any entry whose name differs only in case.
bool FindOne(const std::string& folder, const std::string& name, FindRecord* record);

}  // namespace quorvan::platform
