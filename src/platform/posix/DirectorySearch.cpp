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

#include "base/Ascii.h"
#include "base/Windows1252.h"
#include "platform/Paths.h"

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

unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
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
void SplitPattern(const std::string& windowsPath, std::string* folder, std::string* last,
                  bool* root) {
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
  *root = folderPart == "\\" ||
          (folderPart.size() == 3 && folderPart[1] == ':' && folderPart[2] == '\\');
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
    if (last.find_first_of("*?") == std::string::npos) {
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
  if (last.empty() || last.find_first_of("*?") != std::string::npos) return false;
  return FindOne(folder, last, record);
}

// The names of one folder as read at one moment: which names it holds
// exactly (with the entry's type as the listing reports it) and which it
// holds in some case. An open-addressing table over one block of text, so
// that reading a folder costs no allocation per name.
class FolderNames {
 public:
  // Reads the folder open at `fd` (taken over and closed). False when it
  // cannot be read through.
  bool Read(int fd) {
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      ::close(fd);
      return false;
    }
    bool complete = false;
    try {
      errno = 0;
      while (const dirent* entry = ::readdir(dir)) {
        const std::size_t length = std::strlen(entry->d_name);
        entries_.push_back({static_cast<std::uint32_t>(text_.size()),
                            static_cast<std::uint32_t>(length), entry->d_type});
        text_.append(entry->d_name, length);
      }
      complete = errno == 0;
    } catch (const std::bad_alloc&) {
      complete = false;
    }
    ::closedir(dir);
    if (!complete) return false;
    std::size_t capacity = 16;
    while (capacity < entries_.size() * 2) capacity *= 2;
    exact_.assign(capacity, kEmpty);
    folded_.assign(capacity, kEmpty);
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      const std::string_view name = Name(i);
      Insert(exact_, Hash(name, false), i, name, false);
      Insert(folded_, Hash(name, true), i, name, true);
    }
    return true;
  }

  // The listed entry named exactly `name`, or null.
  const unsigned char* ExactType(std::string_view name) const {
    const std::uint32_t i = Find(exact_, Hash(name, false), name, false);
    return i == kEmpty ? nullptr : &entries_[i].type;
  }
  // The bytes the names take.
  std::size_t bytes() const { return text_.size() + entries_.size() * (sizeof(Entry) + 8); }
  // True when some entry's name equals `name` but for ASCII case.
  bool HasFolded(std::string_view name) const {
    return Find(folded_, Hash(name, true), name, true) != kEmpty;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  struct Entry {
    std::uint32_t offset;
    std::uint32_t length;
    unsigned char type;
  };

  static std::uint64_t Hash(std::string_view name, bool fold) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : name) {
      h ^= static_cast<unsigned char>(fold ? FoldAscii(c) : c);
      h *= 1099511628211ull;
    }
    return h ^ (h >> 29);
  }
  std::string_view Name(std::uint32_t i) const {
    return std::string_view(text_).substr(entries_[i].offset, entries_[i].length);
  }
  static bool Same(std::string_view a, std::string_view b, bool fold) {
    return fold ? EqualAsciiNoCase(a, b) : a == b;
  }
  // Adds entry i unless an entry of the same (folded) name is there already.
  void Insert(std::vector<std::uint32_t>& table, std::uint64_t hash, std::uint32_t i,
              std::string_view name, bool fold) {
    const std::size_t mask = table.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      if (table[slot] == kEmpty) {
        table[slot] = i;
        return;
      }
      if (Same(Name(table[slot]), name, fold)) return;
    }
  }
  std::uint32_t Find(const std::vector<std::uint32_t>& table, std::uint64_t hash,
                     std::string_view name, bool fold) const {
    const std::size_t mask = table.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t i = table[slot];
      if (i == kEmpty || Same(Name(i), name, fold)) return i;
    }
  }

  std::string text_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> exact_;
  std::vector<std::uint32_t> folded_;
};

struct FileLookup::State {
  // Folders are kept up to this many, and their names up to this many bytes;
  // then the list starts again.
  static constexpr std::size_t kMaxFolders = 4096;
  static constexpr std::size_t kMaxNameBytes = std::size_t{16} << 20;

  // What shows that a folder is still the one whose names were read.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified = {};
    timespec changed = {};

    static Identity Of(const struct stat& st) {
      return {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
    }
    bool operator==(const Identity& o) const {
      return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
             modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
             changed.tv_nsec == o.changed.tv_nsec;
    }
  };

  struct Folder {
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { CloseFd(); }
    void CloseFd() {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }

    // Worked out anew in every batch that asks for the folder:
    std::string native;       // NativePath of the folder, ending in '/'
    int root = -1;            // the folder's drive root opened, or -1
    std::size_t inRoot = 0;   // where the part below that root starts in native
    std::uint64_t batch = 0;  // the batch the fields here belong to
    std::uint32_t asks = 0;   // look-ups in this folder in the batch
    int fd = -1;              // the folder itself opened from its second ask, or -1
    bool opened = false;      // fd has been tried
    bool checked = false;     // names (if any) are known to hold for the batch
    bool listTried = false;   // names have been tried in the batch
    // Kept across batches:
    std::uint64_t pastAsks = 0;  // look-ups in earlier batches
    std::uint64_t sizeHint = 0;  // the folder's size in bytes when it was last opened
    bool sized = false;          // sizeHint is known
    std::unique_ptr<FolderNames> names;
    std::string listedNative;  // native when the names were read
    Identity listed;           // the folder when the names were read
    bool settled = false;      // the names may serve later batches
    std::size_t nameBytes = 0;
  };
  struct Drive {
    std::string native;  // NativePath("X:\\")
    int fd = -1;         // that folder opened (O_PATH), -1 when it cannot be
  };

  explicit State(std::int64_t settled) : settledNanoseconds(settled) {}
  ~State() {
    previous = nullptr;
    open.clear();
    folders.clear();
    ForgetDrives();
  }

  void ForgetDrives() {
    for (Drive& drive : drives) {
      if (drive.fd >= 0) ::close(drive.fd);
      drive = Drive{};
    }
  }

  // The folder part of a Windows path (up to its last separator) -> Folder.
  std::unordered_map<std::string, std::unique_ptr<Folder>> folders;
  Drive drives[26];  // per letter, worked out at first use in a batch
  std::uint64_t batch = 1;
  std::size_t nameBytes = 0;              // of every folder's names
  const std::int64_t settledNanoseconds;  // see FileLookup::kSettledNanoseconds
  // The folders opened in this batch, closed when it ends: a batch holds at
  // most this many descriptors.
  static constexpr std::size_t kMaxOpen = 256;
  std::vector<Folder*> open;
  std::string key;             // scratch: the folder part of the path looked up
  Folder* previous = nullptr;  // the folder of the previous look-up, null after a clear
  std::string previousKey;     // its key
  std::string path;            // scratch: the native path looked up

  // Splits `windowsPath` as SplitPattern does and finds (or adds) its folder;
  // *last is the name looked up. Null when no file can have that name.
  Folder* FolderOf(const char* windowsPath, std::string_view* last) {
    const std::string_view whole(windowsPath);
    // The last separator; a plain loop, as the search asks for every hit.
    std::size_t cut = std::string_view::npos;
    for (std::size_t i = whole.size(); i-- > 0;) {
      if (whole[i] == '\\' || whole[i] == '/') {
        cut = i;
        break;
      }
    }
    if (cut != std::string_view::npos) {
      key.assign(whole.substr(0, cut + 1));
      *last = whole.substr(cut + 1);
    } else if (whole.size() >= 2 && whole[1] == ':') {
      key.assign(whole.substr(0, 2)).append("\\");
      *last = whole.substr(2);
    } else {
      key.assign(".");
      *last = whole;
    }
    if (last->empty()) return nullptr;
    for (const char c : *last) {
      if (c == '*' || c == '?') return nullptr;
    }
    // Hits come folder by folder more often than not: the folder of the
    // previous look-up is tried before the table.
    if (previous == nullptr || previousKey != key) {
      auto found = folders.find(key);
      if (found == folders.end()) {
        if (folders.size() >= kMaxFolders || nameBytes >= kMaxNameBytes) {
          open.clear();
          folders.clear();
          nameBytes = 0;
          previous = nullptr;
        }
        found = folders.emplace(key, std::make_unique<Folder>()).first;
      }
      previous = found->second.get();
      previousKey = found->first;
    }
    Folder& folder = *previous;
    if (folder.batch != batch) {
      folder.CloseFd();
      folder.opened = false;
      folder.checked = false;
      folder.listTried = false;
      folder.pastAsks += folder.asks;
      folder.asks = 0;
      Resolve(previousKey, &folder);
      folder.batch = batch;
    }
    ++folder.asks;
    return &folder;
  }

  // Opens `folder` (flags as open(2)) the way a look-up in it walks to it.
  static int OpenFolder(const Folder& folder, int flags) {
    flags |= O_DIRECTORY | O_CLOEXEC;
    if (folder.root < 0) return ::open(folder.native.c_str(), flags);
    const char* below = folder.native.c_str() + folder.inRoot;
    return ::openat(folder.root, *below != '\0' ? below : ".", flags);
  }

  // The answer of LookUpFile for `last` in `folder`. A folder asked for the
  // second time in a batch is opened, and the files in it are looked up from
  // there.
  bool LookUpIn(Folder& folder, std::string_view last, FindRecord* record) {
#ifdef O_PATH
    if (!folder.opened && folder.asks >= 2 && open.size() < kMaxOpen) {
      folder.opened = true;
      folder.fd = OpenFolder(folder, O_PATH);
      if (folder.fd >= 0) open.push_back(&folder);
      struct stat st;
      if (folder.fd >= 0 && ::fstat(folder.fd, &st) == 0) {
        folder.sizeHint = static_cast<std::uint64_t>(st.st_size);
        folder.sized = true;
      }
    }
#endif
    struct stat st;
    int statted;
    if (folder.fd >= 0) {
      key.assign(last);
      statted = ::fstatat(folder.fd, key.c_str(), &st, 0);
    } else {
      path.assign(folder.native).append(last);
      statted = folder.root >= 0 ? ::fstatat(folder.root, path.c_str() + folder.inRoot, &st, 0)
                                 : ::stat(path.c_str(), &st);
    }
    if (statted == 0) return FillRecord(std::string(last), st, record);
    if (errno != ENOENT) return false;
    // Another case of the name, as FindOne looks for it.
    return FindOne(folder.native, std::string(last), record);
  }

  void DropNames(Folder& folder) {
    nameBytes -= folder.nameBytes;
    folder.nameBytes = 0;
    folder.names.reset();
  }

  // Whether names read in an earlier batch still hold: the same folder is
  // reached the same way and has not changed since.
  void Check(Folder& folder) {
    folder.checked = true;
    if (!folder.names) return;
    struct stat st;
    const char* below = folder.native.c_str() + folder.inRoot;
    const int statted = folder.root >= 0
                            ? ::fstatat(folder.root, *below != '\0' ? below : ".", &st, 0)
                            : ::stat(folder.native.c_str(), &st);
    if (!folder.settled || statted != 0 || !S_ISDIR(st.st_mode) ||
        folder.listedNative != folder.native || !(Identity::Of(st) == folder.listed)) {
      DropNames(folder);
    }
  }

  // Reading a folder's names costs about as much as a few dozen look-ups in
  // it: they are read once the folder has been asked for often enough, in
  // proportion to its size, to repay that.
  static bool WorthListing(const Folder& folder) {
    return folder.sized && folder.pastAsks + folder.asks >= 4 + folder.sizeHint / 256;
  }

  // Reads the names of `folder`; they serve later batches only when the
  // folder was settled (its last change well before now). Only a folder the look-ups can walk
  // through is listed: one that can be read but not searched (permission to list, none to look
  // inside) would list names no look-up finds.
  void List(Folder& folder) {
    folder.listTried = true;
    DropNames(folder);
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int fd = OpenFolder(folder, O_RDONLY);
    if (fd < 0) return;
    struct stat st;
    if (::fstatat(fd, ".", &st, 0) != 0) {
      ::close(fd);
      return;
    }
    auto names = std::make_unique<FolderNames>();
    if (!names->Read(fd)) return;
    auto nanoseconds = [](const timespec& t) {
      return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    const std::int64_t settledBefore = nanoseconds(now) - settledNanoseconds;
    folder.settled =
        nanoseconds(st.st_mtim) < settledBefore && nanoseconds(st.st_ctim) < settledBefore;
    folder.listed = Identity::Of(st);
    folder.listedNative = folder.native;
    folder.nameBytes = names->bytes();
    nameBytes += folder.nameBytes;
    folder.names = std::move(names);
  }

  // Works out the native path of `windowsFolder` into `folder`: what
  // NativePath makes of it. A drive folder "X:\\a\\b\\" whose components
  // need no resolving (none empty, "." or "..", none holding '/') maps to its
  // drive's root followed by the components: the root is worked out and
  // opened once per letter and batch, and the file is then looked up from
  // there (the same file, with a shorter walk for the system). Anything else
  // goes through NativePath.
  void Resolve(const std::string& windowsFolder, Folder* folder) {
    const char letter = windowsFolder.size() >= 3 ? FoldAscii(windowsFolder[0]) : '\0';
    bool plain = letter >= 'a' && letter <= 'z' && windowsFolder[1] == ':' &&
                 windowsFolder[2] == '\\' && windowsFolder.back() == '\\' &&
                 windowsFolder.find('/') == std::string::npos;
    for (std::size_t start = 3; plain && start < windowsFolder.size();) {
      const std::size_t stop = windowsFolder.find('\\', start);
      const std::string_view part(windowsFolder.data() + start, stop - start);
      plain = !part.empty() && part != "." && part != "..";
      start = stop + 1;
    }
    folder->root = -1;
    folder->inRoot = 0;
    if (!plain) {
      folder->native = NativePath(windowsFolder);
      if (folder->native.empty() || folder->native.back() != '/') folder->native += '/';
      return;
    }
    Drive& drive = drives[letter - 'a'];
    if (drive.native.empty()) {
      drive.native = NativePath(std::string{letter, ':', '\\'});
      if (drive.native.empty() || drive.native.back() != '/') drive.native += '/';
#ifdef O_PATH
      drive.fd = ::open(drive.native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    }
    folder->native = drive.native;
    folder->root = drive.fd;
    folder->inRoot = drive.native.size();
    for (std::size_t i = 3; i < windowsFolder.size(); ++i) {
      folder->native += windowsFolder[i] == '\\' ? '/' : windowsFolder[i];
    }
  }
};

FileLookup::FileLookup(std::int64_t settledNanoseconds) : settledNanoseconds_(settledNanoseconds) {}
FileLookup::~FileLookup() = default;

void FileLookup::NewBatch() {
  if (!state_) return;
  ++state_->batch;
  for (State::Folder* folder : state_->open) folder->CloseFd();
  state_->open.clear();
  state_->ForgetDrives();
}

bool FileLookup::LookUp(const char* windowsPath, FindRecord* record) {
  try {
    if (!state_) state_ = std::make_unique<State>(settledNanoseconds_);
    std::string_view last;
    State::Folder* folder = state_->FolderOf(windowsPath, &last);
    return folder != nullptr && state_->LookUpIn(*folder, last, record);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool FileLookup::Exists(const char* windowsPath) {
  try {
    if (!state_) state_ = std::make_unique<State>(settledNanoseconds_);
    State& state = *state_;
    std::string_view last;
    State::Folder* folder = state.FolderOf(windowsPath, &last);
    if (folder == nullptr) return false;
    FindRecord record;
    if (last.size() >= sizeof record.name) return state.LookUpIn(*folder, last, &record);
    if (!folder->checked) state.Check(*folder);
    if (!folder->names && !folder->listTried && State::WorthListing(*folder)) state.List(*folder);
    if (!folder->names) return state.LookUpIn(*folder, last, &record);
    if (const unsigned char* type = folder->names->ExactType(last)) {
      // Every entry but a link (which may dangle) or one of unknown type is
      // found as listed.
      if (*type != DT_LNK && *type != DT_UNKNOWN) return true;
      return state.LookUpIn(*folder, last, &record);
    }
    // Not there under this name: found only in another case, which the
    // look-up then picks as it always does.
    return folder->names->HasFolded(last) && state.LookUpIn(*folder, last, &record);
  } catch (const std::bad_alloc&) {
    return false;
  }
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
