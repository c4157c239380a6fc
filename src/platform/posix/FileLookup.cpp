#include "platform/FileLookup.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Ascii.h"
#include "platform/Paths.h"
#include "platform/posix/FindEntries.h"
#include "platform/posix/FolderNames.h"

namespace quorvan::platform {

struct FileLookup::State {
  // Folders are kept up to this many, and their names up to this many bytes;
  // then the list starts again.
  static constexpr std::size_t kMaxFolders = 4096;
  static constexpr std::size_t kMaxNameBytes = std::size_t{16} << 20;

  struct Folder {
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { CloseFd(); }
    void CloseFd() {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }

    char letter = '\0';  // PlainDriveFolder of the folder
    // Worked out again only when a drive is found at another place:
    std::string native;        // NativePath of the folder, ending in '/'
    int root = -1;             // the folder's drive root opened, or -1
    std::size_t inRoot = 0;    // where the part below that root starts in native
    std::uint64_t places = 0;  // the State::places the three above belong to; 0: none yet
    // Worked out anew in every batch that asks for the folder:
    std::uint64_t batch = 0;  // the batch the fields here belong to
    std::uint32_t asks = 0;   // look-ups in this folder in the batch
    int fd = -1;              // the folder itself opened from its second ask, or -1
    bool opened = false;      // fd has been tried
    bool checked = false;     // names (if any) are known to hold for the batch
    bool listTried = false;   // names have been tried in the batch
    // Kept across batches:
    std::uint64_t pastAsks = 0;          // look-ups in earlier batches
    std::uint64_t sizeHint = 0;          // the folder's size in bytes when it was last opened
    bool sized = false;                  // sizeHint is known
    std::unique_ptr<FolderNames> names;  // read once asked for often enough
  };
  // Where a drive leads, looked at once per batch that uses it.
  struct Drive {
    std::string native;    // NativePath("X:\\"), ending in '/'; empty before the first use
    int fd = -1;           // that folder opened (O_PATH), -1 when it cannot be
    bool reached = false;  // the folder could be reached (stat) when last looked at
    dev_t device = 0;      // and was this one
    ino_t inode = 0;
    std::uint64_t checked = 0;  // the batch that looked last
  };

  explicit State(std::int64_t settled) : prefix(PrefixFolder()), settledNanoseconds(settled) {}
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
  Drive drives[26];  // per letter, looked at at first use in a batch
  std::uint64_t batch = 1;
  // Counts the changes of where drives lead (a drive mapped elsewhere, its
  // folder replaced, another prefix): folders' native paths worked out
  // under an earlier count are worked out again.
  std::uint64_t places = 1;
  std::string prefix;                     // PrefixFolder() as the current count has it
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

  // Splits `windowsPath` as LookUpFile does and finds (or adds) its folder;
  // *last is the name looked up. Null when no file can have that name.
  Folder* FolderOf(const char* windowsPath, std::string_view* last) {
    *last = SplitFolder(windowsPath, &key);
    if (last->empty() || HasWildcard(*last)) return nullptr;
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
        found->second->letter = PlainDriveFolder(key);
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
      if (folder.letter != '\0') LookAtDrive(folder.letter);
      if (folder.places != places) Resolve(previousKey, folder.letter, &folder);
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
    if (statted == 0) return FillRecord(last, st, record);
    if (errno != ENOENT) return false;
    // Another case of the name, as FindOne looks for it.
    return FindOne(folder.native, std::string(last), record);
  }

  void DropNames(Folder& folder) {
    if (folder.names) nameBytes -= folder.names->bytes();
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
    if (statted != 0 || !S_ISDIR(st.st_mode) || !folder.names->StillHold(folder.native, st)) {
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
    auto names = FolderNames::Read(fd, folder.native, now, settledNanoseconds);
    if (!names) return;
    nameBytes += names->bytes();
    folder.names = std::move(names);
  }

  // The drive letter (lower case) of a drive folder "X:\\a\\b\\" whose
  // components need no resolving (none empty, "." or "..", none holding
  // '/'); '\0' for any other folder.
  static char PlainDriveFolder(const std::string& windowsFolder) {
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
    return plain ? letter : '\0';
  }

  // Once per batch: the prefix, which every native path starts with.
  void LookAtPrefix() {
    std::string now = PrefixFolder();
    if (now == prefix) return;
    prefix = std::move(now);
    ForgetDrives();
    ++places;
  }

  // Once per batch and drive: where the drive leads, the folder that its
  // native path reaches now. When that is another folder than before (the
  // drive mapped elsewhere, the folder replaced, or reached or not reached
  // now), the drive's root is opened again and every folder's native path
  // is worked out again.
  void LookAtDrive(char letter) {
    Drive& drive = drives[letter - 'a'];
    if (drive.checked == batch) return;
    drive.checked = batch;
    struct stat st;
    // The drive's native path depends on the prefix alone (LookAtPrefix
    // forgets the drives when that changes): a drive that still reaches the
    // same folder through it is looked at with one stat.
    if (!drive.native.empty() && drive.reached && ::stat(drive.native.c_str(), &st) == 0 &&
        st.st_dev == drive.device && st.st_ino == drive.inode) {
      return;
    }
    // Any other drive is worked out in full (NativePath also makes drive C
    // again when it is missing).
    std::string native = NativePath(std::string{letter, ':', '\\'});
    if (native.empty() || native.back() != '/') native += '/';
    const bool reached = ::stat(native.c_str(), &st) == 0;
    if (!drive.native.empty() && native == drive.native && reached == drive.reached &&
        (!reached || (st.st_dev == drive.device && st.st_ino == drive.inode))) {
      return;
    }
    if (drive.fd >= 0) ::close(drive.fd);
    drive.fd = -1;
    drive.native = std::move(native);
#ifdef O_PATH
    // The folder opened is the one the look-ups use: its identity is kept
    // (also where it was replaced between the look and the opening).
    if (reached) drive.fd = ::open(drive.native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (drive.fd >= 0) ::fstat(drive.fd, &st);
#endif
    drive.reached = reached;
    drive.device = reached ? st.st_dev : 0;
    drive.inode = reached ? st.st_ino : 0;
    ++places;
  }

  // Works out the native path of `windowsFolder` into `folder`: what
  // NativePath makes of it. A plain drive folder (`letter` not '\0', see
  // PlainDriveFolder) maps to its drive's root followed by the components:
  // the root is opened once while the drive leads to the same folder, and
  // the file is then looked up from there (the same file, with a shorter
  // walk for the system). Anything else goes through NativePath.
  void Resolve(const std::string& windowsFolder, char letter, Folder* folder) {
    folder->places = places;
    folder->root = -1;
    folder->inRoot = 0;
    if (letter == '\0') {
      folder->native = NativePath(windowsFolder);
      if (folder->native.empty() || folder->native.back() != '/') folder->native += '/';
      return;
    }
    const Drive& drive = drives[letter - 'a'];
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
  state_->LookAtPrefix();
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

}  // namespace quorvan::platform
