#include "platform/DirectorySearch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Ascii.h"
#include "base/Windows1252.h"
#include "platform/Paths.h"
#include "platform/posix/FindEntries.h"

namespace quorvan::platform {
namespace {

constexpr std::uint32_t kAttributeArchive = 0x20;
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;

std::uint64_t ToFileTime(const timespec& t) {
  if (t.tv_sec < -static_cast<std::int64_t>(kSecondsFrom1601To1970)) return 0;
  return (static_cast<std::uint64_t>(t.tv_sec +
                                     static_cast<std::int64_t>(kSecondsFrom1601To1970))) *
             10000000ull +
         static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

// The upper-case code point of a name's byte: the order of names in a listing
// is that of their upper-case forms, as on Windows file systems.
char32_t UpperCodePoint(unsigned char byte) {
  const char32_t code = cp1252::ToUnicode(byte);
  if (code >= 'a' && code <= 'z') return code - 32;
  if (code >= 0xE0 && code <= 0xFE && code != 0xF7) return code - 32;
  if (code == 0xFF) return 0x178;
  if (code == 0x161 || code == 0x153 || code == 0x17E) return code - 1;
  return code;
}

bool ListedBefore(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t ua = UpperCodePoint(static_cast<unsigned char>(a[i]));
    const char32_t ub = UpperCodePoint(static_cast<unsigned char>(b[i]));
    if (ua != ub) return ua < ub;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // names that differ only in case: a fixed order all the same
}

// Windows wildcard match without regard to case: '*' any run, '?' one character.
bool Matches(const char* pattern, const char* name) {
  const char* starP = nullptr;
  const char* starN = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      starP = pattern++;
      starN = name;
    } else if (*pattern == '?' || FoldAscii(*pattern) == FoldAscii(*name)) {
      ++pattern;
      ++name;
    } else if (starP != nullptr) {
      pattern = starP + 1;
      name = ++starN;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// Splits "folder\pattern" into the folder's native path and the last
// component; *root tells whether the folder is the root of a drive.
void SplitPattern(const std::string& windowsPath, std::string* folder, std::string* last,
                  bool* root) {
  std::string folderPart;
  last->assign(SplitFolder(windowsPath, &folderPart));
  *root = folderPart == "\\" ||
          (folderPart.size() == 3 && folderPart[1] == ':' && folderPart[2] == '\\');
  *folder = NativePath(folderPart);
}

}  // namespace

bool FillRecord(std::string_view name, const struct stat& st, FindRecord* record) {
  if (name.size() >= sizeof record->name) return false;
  *record = FindRecord{};
  const bool folder = S_ISDIR(st.st_mode);
  record->attributes = folder ? kAttributeDirectory : kAttributeArchive;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) record->attributes |= kAttributeReadOnly;
  if (name.size() > 1 && name[0] == '.' && name != "..") record->attributes |= kAttributeHidden;
  // Pipes, sockets and devices are no documents, and opening one can block
  // for ever: they count as system entries, which the index walk passes over.
  if (!folder && !S_ISREG(st.st_mode)) record->attributes |= kAttributeSystem;
  // Linux reports no creation time through stat; the last change stands in.
  record->creationTime = ToFileTime(st.st_mtim);
  record->lastAccessTime = ToFileTime(st.st_atim);
  record->lastWriteTime = ToFileTime(st.st_mtim);
  const std::uint64_t size = folder ? 0 : static_cast<std::uint64_t>(st.st_size);
  record->sizeHigh = static_cast<std::uint32_t>(size >> 32);
  record->sizeLow = static_cast<std::uint32_t>(size);
  std::memcpy(record->name, name.data(), name.size());  // the record's zeros end it
  return true;
}

bool FindOne(const std::string& folder, const std::string& name, FindRecord* record) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  struct stat st;
  if (::stat((path + name).c_str(), &st) == 0) return FillRecord(name, st, record);
  if (errno != ENOENT) return false;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (Matches(name.c_str(), entry->d_name) && ::stat((path + entry->d_name).c_str(), &st) == 0) {
      found = FillRecord(entry->d_name, st, record);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

struct DirectorySearch::State {
  std::vector<FindRecord> entries;
  std::size_t next = 0;
  std::vector<std::string> leftOut;
};

DirectorySearch::~DirectorySearch() { Close(); }

bool DirectorySearch::Start(const std::string& pattern) {
  Close();
  unreadable_ = false;
  if (ListingRefused(pattern)) {
    unreadable_ = true;
    return false;
  }
  std::string folder, last;
  bool root = false;
  SplitPattern(pattern, &folder, &last, &root);
  if (last.empty()) return false;
  auto* state = new (std::nothrow) State;
  if (state == nullptr) return false;
  try {
    if (!HasWildcard(last)) {
      FindRecord record;
      if (FindOne(folder, last, &record)) state->entries.push_back(record);
    } else if (DIR* dir = ::opendir(folder.c_str()); dir == nullptr) {
      // A folder that vanished is no folder; one that is there but cannot be
      // opened (no permission, a read error) is unreadable.
      unreadable_ = errno != ENOENT && errno != ENOTDIR;
    } else {
      // "*.*" matches every name, with a dot or without.
      const std::string match = last == "*.*" ? "*" : last;
      std::vector<std::string> names;
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The root of a drive has no "." and ".." entries.
        if (root && (name == "." || name == "..")) continue;
        // A '\\' in a name would read as a separator in the entry's Windows
        // path, which then names another file: such entries are left out.
        if (name.find('\\') != std::string::npos) {
          state->leftOut.push_back(name);
          continue;
        }
        if (Matches(match.c_str(), name.c_str())) names.push_back(name);
      }
      ::closedir(dir);
      // "." and ".." first, as the system lists them, then the others.
      std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int ra = a == "." ? 0 : a == ".." ? 1 : 2;
        const int rb = b == "." ? 0 : b == ".." ? 1 : 2;
        return ra != rb ? ra < rb : ListedBefore(a, b);
      });
      std::string prefix = folder;
      if (prefix.back() != '/') prefix += '/';
      bool searchRefused = false;
      for (const std::string& name : names) {
        struct stat st;
        FindRecord record;
        // Entries that vanished or cannot be examined (a dangling link) are left out.
        if (::stat((prefix + name).c_str(), &st) == 0) {
          if (FillRecord(name, st, &record)) state->entries.push_back(record);
        } else if (errno == EACCES) {
          searchRefused = true;
        }
      }
      // A folder that may be read but not searched lists names none of which
      // can be examined ("." included): it cannot be walked either.
      unreadable_ = state->entries.empty() && searchRefused;
    }
  } catch (const std::bad_alloc&) {
    state->entries.clear();
  }
  if (state->entries.empty()) {
    delete state;
    return false;
  }
  state_ = state;
  return true;
}

std::vector<std::string> DirectorySearch::LeftOut() const {
  return state_ != nullptr ? state_->leftOut : std::vector<std::string>{};
}

bool DirectorySearch::Next(FindRecord* record) {
  if (state_ == nullptr || state_->next >= state_->entries.size()) return false;
  *record = state_->entries[state_->next++];
  return true;
}

void DirectorySearch::Close() {
  delete state_;
  state_ = nullptr;
}

bool LookUpFile(const std::string& windowsPath, FindRecord* record) {
  std::string folder, last;
  bool root = false;
  SplitPattern(windowsPath, &folder, &last, &root);
  if (last.empty() || HasWildcard(last)) return false;
  return FindOne(folder, last, record);
}

bool SetLastWriteTime(const std::string& windowsPath, std::uint64_t fileTime) {
  const std::uint64_t units = fileTime;
  const std::int64_t seconds = static_cast<std::int64_t>(units / 10000000ull) -
                               static_cast<std::int64_t>(kSecondsFrom1601To1970);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>((units % 10000000ull) * 100);
  return ::utimensat(AT_FDCWD, NativePath(windowsPath).c_str(), times, 0) == 0;
}

}  // namespace quorvan::platform
