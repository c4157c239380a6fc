#pragma once
// The engine speaks Windows paths everywhere ("D:\docs\a.txt"): it stores them
// in the catalog and shows them on result pages that way. This service turns
// such a path into one the C library and the system calls of this platform can
// open.
//
// Windows: the identity.
// POSIX: the Wine model. Drive letter X is the entry "x:" in the folder
// $QUORVAN_PREFIX/dosdevices (default prefix ~/.quorvan), normally a symbolic
// link to any folder; the rest of the path follows with '\' turned into '/'.
// A path that starts with '\' is on drive C. When "c:" is missing at first
// use, it is created as a link to $QUORVAN_PREFIX/drive_c.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Status.h"

namespace quorvan::platform {

// The path to hand to this platform's file calls for a Windows path.
std::string NativePath(const std::string& windowsPath);

// fopen() on NativePath(windowsPath); the mode is fopen's ("rb", "w+b", "ab").
// Returns null when the file cannot be opened.
std::FILE* OpenFile(const std::string& windowsPath, const char* mode);

// fseek() with a 64-bit offset (fseeko on POSIX, _fseeki64 on Windows):
// fseek's `long` has 32 bits on Windows, x64 included, and on 32-bit systems,
// while block files and documents may pass 2 GB. False on failure.
bool SeekFile(std::FILE* file, std::int64_t offset, int origin);

struct DriveMapping {
  char letter;         // lower case 'a' .. 'z'
  std::string target;  // the folder the drive stands for
};

// The drives this platform knows, in letter order.
std::vector<DriveMapping> ListDrives();

// POSIX: makes drive `letter` stand for `folder` (an existing folder; a
// relative one is made absolute). Windows: not supported, always a failure.
// A failure says why in one line.
Status MapDrive(char letter, const std::string& folder);

// POSIX: the prefix folder in use ($QUORVAN_PREFIX or ~/.quorvan). Windows: empty.
std::string PrefixFolder();

}  // namespace quorvan::platform
