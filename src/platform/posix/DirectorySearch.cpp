#include "platform/DirectorySearch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Paths.h"
#include "base/Ascii.h"
#include "base/Windows1252.h"

namespace quorvan::platform {
namespace {

constexpr std::uint32_t kAttributeArchive = 0x20;
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;

std::uint64_t ToFileTime(const timespec& t) {
  if (t.tv_sec < -static_cast<std::int64_t>(kSecondsFrom1601To1970)) return 0;
  return (static_cast<std::uint64_t>(t.tv_sec + static_cast<std::int64_t>(kSecondsFrom1601To1970))) *
             10000000ull +
         static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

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
    } else if (*pattern == '?' || Fold(static_cast<unsigned char>(*pattern)) ==
                                      Fold(static_cast<unsigned char>(*name))) {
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

// Fills a find record from stat data. False when the name does not fit.
bool FillRecord(const std::string& name, const struct stat& st, FindRecord* record) {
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
  std::memcpy(record->name, name.c_str(), name.size() + 1);
  return true;
}

// Splits "folder\pattern" into the folder's native path and the last
// component; *root tells whether the folder is the root of a drive.
void SplitPattern(const std::string& windowsPath, std::string* folder, std::string* last, bool* root) {
  const std::size_t cut = windowsPath.find_last_of("\\/");
  std::string folderPart;
  if (cut == std::string::npos) {
    if (windowsPath.size() >= 2 && windowsPath[1] == ':') {
      folderPart = windowsPath.substr(0, 2) + "\\";
      *last = windowsPath.substr(2);
    } else {
      folderPart = ".";
      *last = windowsPath;
    }
  } else {
    folderPart = windowsPath.substr(0, cut + 1);
    *last = windowsPath.substr(cut + 1);
  }
  *root = folderPart == "\\" || (folderPart.size() == 3 && folderPart[1] == ':' && folderPart[2] == '\\');
  *folder = NativePath(folderPart);
}

// Looks `name` up in `folder`: the exact name first, then, like the Windows
// file systems, any entry whose name differs only in case.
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

}  // namespace

struct DirectorySearch::State {
  std::vector<FindRecord> entries;
  std::size_t next = 0;
  std::vector<std::string> leftOut;
};

DirectorySearch::~DirectorySearch() { Close(); }

bool DirectorySearch::Start(const std::string& pattern) {
  Close();
  std::string folder, last;
  bool root = false;
  SplitPattern(pattern, &folder, &last, &root);
  if (last.empty()) return false;
  auto* state = new (std::nothrow) State;
  if (state == nullptr) return false;
  try {
    if (last.find_first_of("*?") == std::string::npos) {
      FindRecord record;
      if (FindOne(folder, last, &record)) state->entries.push_back(record);
    } else if (DIR* dir = ::opendir(folder.c_str())) {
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
      for (const std::string& name : names) {
        struct stat st;
        FindRecord record;
        // Entries that vanished or cannot be examined (a dangling link) are left out.
        if (::stat((prefix + name).c_str(), &st) == 0 && FillRecord(name, st, &record)) {
          state->entries.push_back(record);
        }
      }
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
  if (last.empty() || last.find_first_of("*?") != std::string::npos) return false;
  return FindOne(folder, last, record);
}

struct FileLookup::State {
  // Folders are kept up to this many; then the list starts again.
  static constexpr std::size_t kMaxFolders = 4096;

  struct Folder {
    std::string native;       // NativePath of the folder, ending in '/'
    int root = -1;            // the folder's drive root opened, or -1
    std::size_t inRoot = 0;   // where the part below that root starts in native
  };
  struct Drive {
    std::string native;  // NativePath("X:\\")
    int fd = -1;         // that folder opened (O_PATH), -1 when it cannot be
  };

  ~State() {
    for (const Drive& drive : drives) {
      if (drive.fd >= 0) ::close(drive.fd);
    }
  }

  // The folder part of a Windows path (up to its last separator) -> Folder.
  std::unordered_map<std::string, Folder> folders;
  Drive drives[26];  // per letter, worked out at first use
  std::string key;   // scratch: the folder part of the path looked up
  std::string path;  // scratch: the native path looked up

  // What NativePath makes of `folder`. A drive folder "X:\\a\\b\\" whose
  // components need no resolving (none empty, "." or "..", none holding '/')
  // maps to its drive's root followed by the components: the root is worked
  // out and opened once per letter, and the file is then looked up from
  // there (the same file, with a shorter walk for the system). Anything else
  // goes through NativePath.
  Folder Resolve(const std::string& folder) {
    Folder resolved;
    const char letter = folder.size() >= 3 ? FoldAscii(folder[0]) : '\0';
    bool plain = letter >= 'a' && letter <= 'z' && folder[1] == ':' && folder[2] == '\\' &&
                 folder.back() == '\\' && folder.find('/') == std::string::npos;
    for (std::size_t start = 3; plain && start < folder.size();) {
      const std::size_t stop = folder.find('\\', start);
      const std::string_view part(folder.data() + start, stop - start);
      plain = !part.empty() && part != "." && part != "..";
      start = stop + 1;
    }
    if (!plain) {
      resolved.native = NativePath(folder);
      if (resolved.native.empty() || resolved.native.back() != '/') resolved.native += '/';
      return resolved;
    }
    Drive& drive = drives[letter - 'a'];
    if (drive.native.empty()) {
      drive.native = NativePath(std::string{letter, ':', '\\'});
      if (drive.native.empty() || drive.native.back() != '/') drive.native += '/';
#ifdef O_PATH
      drive.fd = ::open(drive.native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    }
    resolved.native = drive.native;
    resolved.root = drive.fd;
    resolved.inRoot = drive.native.size();
    for (std::size_t i = 3; i < folder.size(); ++i) {
      resolved.native += folder[i] == '\\' ? '/' : folder[i];
    }
    return resolved;
  }
};

FileLookup::FileLookup() = default;
FileLookup::~FileLookup() = default;

bool FileLookup::LookUp(const char* windowsPath, FindRecord* record) {
  try {
    if (!state_) state_ = std::make_unique<State>();
    State& state = *state_;
    // The parts SplitPattern makes.
    const std::string_view whole(windowsPath);
    const std::size_t cut = whole.find_last_of("\\/");
    std::string_view last;
    if (cut != std::string_view::npos) {
      state.key.assign(whole.substr(0, cut + 1));
      last = whole.substr(cut + 1);
    } else if (whole.size() >= 2 && whole[1] == ':') {
      state.key.assign(whole.substr(0, 2)).append("\\");
      last = whole.substr(2);
    } else {
      state.key.assign(".");
      last = whole;
    }
    if (last.empty() || last.find_first_of("*?") != std::string_view::npos) return false;
    auto folder = state.folders.find(state.key);
    if (folder == state.folders.end()) {
      if (state.folders.size() >= State::kMaxFolders) state.folders.clear();
      folder = state.folders.emplace(state.key, state.Resolve(state.key)).first;
    }
    const State::Folder& found = folder->second;
    state.path.assign(found.native).append(last);
    struct stat st;
    const int statted = found.root >= 0
                            ? ::fstatat(found.root, state.path.c_str() + found.inRoot, &st, 0)
                            : ::stat(state.path.c_str(), &st);
    if (statted == 0) return FillRecord(std::string(last), st, record);
    if (errno != ENOENT) return false;
    // Another case of the name, as FindOne looks for it.
    return FindOne(found.native, std::string(last), record);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool SetLastWriteTime(const std::string& windowsPath, std::uint64_t fileTime) {
  const std::uint64_t units = fileTime;
  const std::int64_t seconds =
      static_cast<std::int64_t>(units / 10000000ull) - static_cast<std::int64_t>(kSecondsFrom1601To1970);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>((units % 10000000ull) * 100);
  return ::utimensat(AT_FDCWD, NativePath(windowsPath).c_str(), times, 0) == 0;
}

}  // namespace quorvan::platform
