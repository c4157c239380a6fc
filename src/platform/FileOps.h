#pragma once
// Whole-file operations the catalog's staging and the index walk need.
//
// RenameOver: makes the file at `from` the file at `to` in one step, replacing
// any file there (POSIX rename; Windows MoveFileExA with MOVEFILE_REPLACE_EXISTING,
// retried briefly while another holder keeps `to` open). A reader opening
// `to` sees the old file or the new one, never a part of either.
// RemoveFile: deletes a file; false when it cannot (also when it is missing).
// IdentityOf: which file or folder a path names, following links: device and
// inode on POSIX, volume serial number and file index on Windows. Two paths
// with equal identities name the same file or folder.
// IsOnKernelFileSystem: whether a file or folder, links followed, lies on a
// file system whose files the kernel makes up as they are read (POSIX: proc,
// sysfs, debugfs, tracefs, cgroup, securityfs and their like). Such files
// report themselves as regular files of made-up sizes, and reading one can
// wait for ever (/proc/kmsg): they are no documents. Windows has none: false.

#include <cstdint>
#include <string>

namespace quorvan::platform {

bool RenameOver(const std::string& fromWindowsPath, const std::string& toWindowsPath);
bool RemoveFile(const std::string& windowsPath);

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};
bool IdentityOf(const std::string& windowsPath, FileIdentity* identity);
bool IsOnKernelFileSystem(const std::string& windowsPath);

}  // namespace quorvan::platform
