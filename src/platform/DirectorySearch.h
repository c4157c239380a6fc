#pragma once
// Directory search and single-file look-up, with the find record the engine uses
// (FileLookup.h looks many files up in a row).
// Windows: FindFirstFileA / FindNextFileA. POSIX: opendir/readdir/stat on the
// mapped path (Paths.h); entries of a folder come in the order Windows file
// systems use (names compared in upper case), "." and ".." first except at
// the root of a drive; a name starting with '.' counts as hidden; pipes,
// sockets and devices count as system entries (nothing else does).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvan::platform {

inline constexpr std::uint32_t kAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kAttributeHidden = 0x02;
inline constexpr std::uint32_t kAttributeSystem = 0x04;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeNormal = 0x80;

// The find record of one entry, a plain copyable value (it travels by value
// through the index run's queue).
struct FindRecord {
  std::uint32_t attributes = 0;
  std::uint64_t creationTime = 0;    // 100-ns units since 1601-01-01 UTC
  std::uint64_t lastAccessTime = 0;  // same
  std::uint64_t lastWriteTime = 0;   // same
  std::uint32_t sizeHigh = 0;
  std::uint32_t sizeLow = 0;
  char name[260] = {};      // the entry's name, NUL-terminated
  char shortName[14] = {};  // 8.3 name where the platform has one, else empty

  bool IsDirectory() const { return (attributes & kAttributeDirectory) != 0; }
};

// One directory search. Start() with a pattern "folder\*.*"; the first entry
// is then available through Next().
class DirectorySearch {
 public:
  DirectorySearch() = default;
  ~DirectorySearch();  // Close()
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // Starts a search for `pattern`, a Windows path whose last component may
  // hold the wildcards '*' and '?' ("*.*" lists every entry) or be a plain
  // name, which finds that entry. Names match without regard to case. False
  // when there is no such folder, no access or no entry.
  bool Start(const std::string& pattern);
  // After a Start that returned false: true when the folder is there but
  // could not be listed (no access, a read error), false when there is no
  // such folder or no entry matched.
  bool unreadable() const { return unreadable_; }
  // The next entry; false when there is none left.
  bool Next(FindRecord* record);
  // The names the search left out because they cannot be part of a Windows
  // path (POSIX: names holding '\'); always empty on Windows.
  std::vector<std::string> LeftOut() const;
  void Close();

 private:
  struct State;
  State* state_ = nullptr;
  bool unreadable_ = false;
};

// Tests only: while installed, Start refuses every pattern for which
// `refuse` returns true the way it refuses a folder it may not list (false,
// unreadable()), so that a test meets such a folder whoever runs it (a
// privileged user lists every folder). Returns the one it replaces; an empty
// function refuses nothing. Install it while no search runs.
using ListingRefusal = std::function<bool(const std::string& pattern)>;
ListingRefusal RefuseListings(ListingRefusal refuse);
// Whether the installed refusal refuses `pattern` (the implementations' check).
bool ListingRefused(const std::string& pattern);

// Looks one file up (FindFirstFileA on its path, closed again at once).
// False when it does not exist or cannot be looked up.
bool LookUpFile(const std::string& windowsPath, FindRecord* record);

// Sets a file's last-write time (100-ns units since 1601 UTC). Used by tests
// and tools; the engine only reads times.
bool SetLastWriteTime(const std::string& windowsPath, std::uint64_t fileTime);

}  // namespace quorvan::platform
