#pragma once
// What the tool finds out before and after an index run or a search, so that a
// failure the engine reports in one word ("Unable to lock database ") comes
// with its real cause and the path it concerns.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Status.h"

namespace quorvan::cli {

// A path as the user should read it: the Windows path the engine speaks and,
// on POSIX, the folder it stands for ("c:\cat\ (/home/u/.quorvan/drive_c/cat/)").
std::string ShownPath(const std::string& windowsPath);

// Ok when the catalog folder can hold a catalog; else why not ("catalog
// folder ... does not exist", "... is not a folder", "... is not writable").
Status CheckCatalogFolder(const std::string& windowsFolder);

// Creates a missing catalog folder when its parent exists. A failure says why
// the folder is still missing afterwards.
Status EnsureCatalogFolder(const std::string& windowsFolder);

// Whether a word index file of `megabytes` MB (the "init" of `section`,
// WordMap or WordPos) can be made in the catalog folder. A failure when it is
// more than the free space of its file system (of its nearest existing parent
// when the folder is still to be made), said with that space. Ok when it fits,
// when the space cannot be learnt, and for sizes the engine replaces by its
// default (0 or less).
Status CheckInitSize(const std::string& windowsFolder, const std::string& section,
                     std::int64_t megabytes);

// The cause of a catalog that could not be opened or created: the folder's
// problem, a word index size that the disk cannot hold, or another program
// holding the catalog (`held`: the only cause that waiting cures).
struct LockCause {
  std::string text;
  bool held = false;
};
LockCause CatalogLockCause(const std::string& settingsPath, const std::string& windowsFolder);

// Empty when the catalog folder of the settings holds all six catalog files,
// else that folder (a Windows path). A search must not open a folder without
// them: opening would create empty word index files there.
std::string MissingCatalog();

// The names of the "Divisions" section, as they are written.
std::vector<std::string> DivisionNames();

// True when `name` is one of `names` (compared as the settings file compares).
bool HasName(const std::vector<std::string>& names, const std::string& name);

// One configured drive letter and why it cannot be walked (empty when it can).
struct DriveCheck {
  char letter;
  std::string problem;
};
// The letters of "index"/"drives", each once whatever its case or repetition,
// non-letters left out, in the order given.
std::vector<DriveCheck> CheckDrives(const std::string& drives);

}  // namespace quorvan::cli
