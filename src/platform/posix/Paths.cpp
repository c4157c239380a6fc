#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Ascii.h"
#include "platform/Environment.h"

namespace quorvan::platform {
namespace {

namespace fs = std::filesystem;

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string DosDevices() { return PrefixFolder() + "/dosdevices"; }

// The entry name of a drive in dosdevices: "x:".
std::string DriveEntry(char letter) { return DosDevices() + "/" + FoldAscii(letter) + ":"; }

bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Drive C must always exist, the way a fresh Wine prefix has it: "c:" is a
// link to the prefix's drive_c folder. Made on first use; failures surface
// later as files that cannot be opened.
void EnsureDriveC() {
  const std::string entry = DriveEntry('c');
  if (EntryExists(entry)) return;
  std::error_code ec;
  fs::create_directories(PrefixFolder() + "/drive_c", ec);
  fs::create_directories(DosDevices(), ec);
  if (symlink("../drive_c", entry.c_str()) != 0 && errno != EEXIST) return;
}

// The part of a drive path after "X:", made the way Windows makes a full path:
// "." and empty components dropped, ".." taking the one before it away but
// never going above the drive's root, separators as '/'.
std::string DrivePart(const std::string& rest) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t stop = rest.find_first_of("\\/", start);
    if (stop == std::string::npos) stop = rest.size();
    const std::string part = rest.substr(start, stop - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = stop + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  const bool trailing = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
  if (result.empty() || trailing) result += '/';
  return result;
}

std::string Slashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

}  // namespace

std::string PrefixFolder() {
  std::string prefix;
  if (ReadEnvironmentVariable("QUORVAN_PREFIX", &prefix) && !prefix.empty()) return prefix;
  std::string home;
  if (!ReadEnvironmentVariable("HOME", &home) || home.empty()) {
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr) home = entry->pw_dir;
  }
  if (home.empty()) home = "/tmp";
  return home + "/.quorvan";
}

std::string NativePath(const std::string& windowsPath) {
  char letter = 0;
  std::string rest;
  if (windowsPath.size() >= 2 && windowsPath[1] == ':' && IsDriveLetter(windowsPath[0])) {
    letter = FoldAscii(windowsPath[0]);
    rest = windowsPath.substr(2);
  } else if (!windowsPath.empty() && windowsPath[0] == '\\') {
    letter = 'c';
    rest = windowsPath;
  } else {
    // Not a Windows drive path: a POSIX path (absolute or relative to the
    // working folder), taken as it is apart from the separators.
    return Slashes(windowsPath);
  }
  if (letter == 'c') EnsureDriveC();
  // "X:name" (drive-relative) starts at the drive's root: there is no current
  // folder per drive here.
  return DriveEntry(letter) + DrivePart(rest);
}

std::vector<DriveMapping> ListDrives() {
  EnsureDriveC();
  std::vector<DriveMapping> drives;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string entry = DriveEntry(letter);
    if (!EntryExists(entry)) continue;
    std::error_code ec;
    fs::path target = fs::read_symlink(entry, ec);
    if (ec) target = entry;  // a real folder standing in as the drive
    drives.push_back(DriveMapping{letter, target.string()});
  }
  return drives;
}

Status MapDrive(char letter, const std::string& folder) {
  auto fail = [](const std::string& why) { return Status::Error(why); };
  if (!IsDriveLetter(letter)) return fail(std::string("not a drive letter: ") + letter);
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return fail("not a folder: " + folder);
  const fs::path target = fs::absolute(folder, ec).lexically_normal();
  if (ec) return fail("cannot make the path absolute: " + folder);
  fs::create_directories(DosDevices(), ec);
  if (ec) return fail("cannot create " + DosDevices() + ": " + ec.message());
  const std::string entry = DriveEntry(letter);
  struct stat st;
  if (lstat(entry.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    return fail(entry + " exists and is not a link; remove it first");
  }
  // Make the new link beside the old one and rename it over, so the drive is
  // never missing in between.
  const std::string temporary = entry + ".new";
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) {
    return fail("cannot create a link at " + temporary + ": " + std::strerror(errno));
  }
  if (rename(temporary.c_str(), entry.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    unlink(temporary.c_str());
    return fail("cannot replace " + entry + ": " + why);
  }
  return Status::Ok();
}

bool SeekFile(std::FILE* file, std::int64_t offset, int origin) {
  // off_t has 64 bits here: 32-bit builds define _FILE_OFFSET_BITS=64.
  static_assert(sizeof(off_t) == sizeof(std::int64_t));
  return ::fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

}  // namespace quorvan::platform
