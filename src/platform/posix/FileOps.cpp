/*
 * Runs file operations on Windows paths, each turned into its native path first: renaming over a
 * target, unlinking, reading device and inode as an identity, and testing for Linux kernel pseudo
 * file systems.
 */
#include "platform/FileOps.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/vfs.h>
#endif

#include "platform/Paths.h"

namespace quorvan::platform {

bool RenameOver(const std::string& fromWindowsPath, const std::string& toWindowsPath) {
  // std::rename on POSIX replaces an existing target.
  return std::rename(NativePath(fromWindowsPath).c_str(), NativePath(toWindowsPath).c_str()) == 0;
}

bool RemoveFile(const std::string& windowsPath) {
  return ::unlink(NativePath(windowsPath).c_str()) == 0;
}

bool IdentityOf(const std::string& windowsPath, FileIdentity* identity) {
  struct stat st;
  // A null identity fails before any stat is made.
  if (identity == nullptr || ::stat(NativePath(windowsPath).c_str(), &st) != 0) return false;
  identity->device = static_cast<std::uint64_t>(st.st_dev);
  identity->index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

bool IsOnKernelFileSystem(const std::string& windowsPath) {
#ifdef __linux__
  struct statfs info;
  if (::statfs(NativePath(windowsPath).c_str(), &info) != 0) return false;
  // The magic numbers of <linux/magic.h>, spelled out: older headers lack some.
  static constexpr unsigned long kKernelFileSystems[] = {
      0x9fa0,      // proc
      0x62656572,  // sysfs
      0x64626720,  // debugfs
      0x74726163,  // tracefs
      0x27e0eb,    // cgroup
      0x63677270,  // cgroup2
      0x73636673,  // securityfs
      0xcafe4a11,  // bpf
      0x6165676c,  // pstore
      0xde5e81e4,  // efivarfs
      0x62656570,  // configfs
      0x65735543,  // fusectl
      0x42494e4d,  // binfmt_misc
      0xf97cff8c,  // selinuxfs
      0x43415d53,  // smackfs
  };
  // Upper bits, such as those of a sign-extended f_type, are masked off so that every 32-bit entry
  // below can match.
  const auto type = static_cast<unsigned long>(info.f_type) & 0xffffffffu;
  for (const unsigned long kernel : kKernelFileSystems) {
    if (type == kernel) return true;
  }
#else
  (void)windowsPath;
#endif
  // Also reached on Linux when no entry matches.
  return false;
}

}  // namespace quorvan::platform
