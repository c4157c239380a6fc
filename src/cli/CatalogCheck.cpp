/*
 * Finds why a catalog cannot be opened or created: it checks the catalog folder, the free space
 * for the word index files and the catalog files, and it also checks the configured drives. Each
 * check turns the engine's Windows path into a host path through platform::NativePath and
 * HostPath, and names the path with ShownPath. CatalogLockCause runs the folder and size checks in
 * order and blames another program only when they all pass.
 */
#include "cli/CatalogCheck.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/Ascii.h"
#include "base/KeyList.h"
#include "cli/Commands.h"
#include "cli/TerminalText.h"
#include "platform/DirectorySearch.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"
#include "store/CatalogFiles.h"

namespace quorvan::cli {

namespace fs = std::filesystem;

namespace {

// The host path without trailing separators, so that a file named like the
// folder is seen as that file rather than as a missing folder.
fs::path HostPath(const std::string& windowsPath) {
  std::string native = platform::NativePath(windowsPath);
  // A drive root keeps its separator: "R:" alone means R's current folder.
  while (native.size() > 1 && (native.back() == '/' || native.back() == '\\') &&
         native[native.size() - 2] != ':') {
    native.pop_back();
  }
  return fs::path(native);
}

// Whether a file can be created in `folder` (a probe file, removed at once):
// the one test that means the same on every platform and file system.
bool CanCreateFileIn(const std::string& windowsFolder) {
  // The folder must end in a separator, as WithSlash gives it; otherwise the probe name is joined
  // onto the folder's last name.
  const std::string probe = windowsFolder + "quorvan-write-probe.tmp";
  std::FILE* file = platform::OpenFile(probe, "wb");
  if (file == nullptr) return false;
  std::fclose(file);
  std::error_code ignored;
  // The probe is created through the Windows path and removed through the host path. A failed
  // removal still counts as writable, since the create succeeded.
  fs::remove(HostPath(probe), ignored);
  return true;
}

std::string WithSlash(const std::string& windowsFolder) {
  // "c:\cat" and "c:\cat\" both give "c:\cat\".
  if (!windowsFolder.empty() && windowsFolder.back() == '\\') return windowsFolder;
  return windowsFolder + '\\';
}

}  // namespace

std::string ShownPath(const std::string& windowsPath) {
#ifdef _WIN32
  return TerminalText(windowsPath);
#else
  return TerminalText(windowsPath) + " (" + TerminalText(platform::NativePath(windowsPath)) + ")";
#endif
}

Status CheckCatalogFolder(const std::string& windowsFolder) {
  const std::string folder = WithSlash(windowsFolder);
  std::error_code error;
  const fs::file_status status = fs::status(HostPath(folder), error);
  const std::string named = "catalog folder " + ShownPath(folder);
  // The tests run in order, so a path that is a file is reported as not a folder, never as
  // unwritable.
  if (!fs::exists(status)) return Status::Error(named + " does not exist");
  if (!fs::is_directory(status)) return Status::Error(named + " is not a folder");
  if (!CanCreateFileIn(folder)) return Status::Error(named + " is not writable");
  return Status::Ok();
}

Status EnsureCatalogFolder(const std::string& windowsFolder) {
  const fs::path folder = HostPath(WithSlash(windowsFolder));
  std::error_code ec;
  // An existing path counts as done even when it is a file; CheckCatalogFolder reports that case.
  if (fs::exists(folder, ec)) return Status::Ok();
  // One level only: a mistyped Catalog value must not grow a tree of folders.
  if (fs::create_directory(folder, ec)) return Status::Ok();
  return Status::Error("cannot create the catalog folder " + ShownPath(WithSlash(windowsFolder)) +
                       (ec ? ": " + ec.message() : std::string()));
}

Status CheckInitSize(const std::string& windowsFolder, const std::string& section,
                     std::int64_t megabytes) {
  if (megabytes <= 0) return Status::Ok();  // the engine's default then: 5 MB
  // A catalog folder that is still to be made lies on its parent's file system.
  fs::path folder = HostPath(WithSlash(windowsFolder));
  std::error_code ec;
  // Climbs to the nearest existing ancestor: for "/a/b/cat" with only "/a" present, the space of
  // "/a" is asked for. A root is its own parent, which ends the loop.
  while (!fs::exists(folder, ec) && folder.has_relative_path() && folder != folder.parent_path()) {
    folder = folder.parent_path();
  }
  const fs::space_info space = fs::space(folder, ec);
  // A failed space query counts as fitting. With 5 MB, 5242880 bytes must not exceed the available
  // bytes.
  if (ec || static_cast<std::uintmax_t>(megabytes) * 1024 * 1024 <= space.available) {
    return Status::Ok();
  }
  return Status::Error("[" + section + "] init is " + std::to_string(megabytes) +
                       " MB, more than the " + std::to_string(space.available / (1024 * 1024)) +
                       " MB free in the catalog folder " + ShownPath(WithSlash(windowsFolder)));
}

LockCause CatalogLockCause(const std::string& settingsPath, const std::string& windowsFolder) {
  const Status folder = CheckCatalogFolder(windowsFolder);
  if (!folder.ok()) return {folder.message()};
  // WordMap is checked before WordPos, each with an "init" of 5 MB when unset. The first size that
  // does not fit is the cause.
  for (const char* section : {"WordMap", "WordPos"}) {
    const Status fits = CheckInitSize(windowsFolder, section,
                                      SettingsFile::ReadInt(settingsPath, section, "init", 5));
    if (!fits.ok()) return {fits.message()};
  }
  // Reached only when the folder and both sizes pass, so `held` is true for this cause alone.
  return {"another program holds the catalog in " + ShownPath(WithSlash(windowsFolder)) +
              " (a search or an index run)",
          true};
}

std::string MissingCatalog() {
  const std::string folder = SettingsFile::GetCatalogFolder(SettingsFile::GetSettingsPath());
  for (const char* name : catalog_files::kAll) {
    platform::FindRecord record;
    // A missing file and a folder in a file's place both count as a missing catalog.
    if (!platform::LookUpFile(folder + name, &record) || record.IsDirectory()) return folder;
  }
  return "";
}

std::vector<std::string> DivisionNames() {
  return SplitKeyList(SettingsFile::ReadString(SettingsFile::GetSettingsPath(), "Divisions",
                                               nullptr, "", kKeyListCapacity));
}

bool HasName(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& candidate : names) {
    if (EqualAsciiNoCase(candidate, name)) return true;
  }
  return false;
}

std::vector<DriveCheck> CheckDrives(const std::string& drives) {
  std::vector<DriveCheck> checks;
  for (const char c : drives) {
    // Non-letters are skipped and case is folded, so "c:, D, c" gives C, then D.
    if (!std::isalpha(static_cast<unsigned char>(c))) continue;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool seen = false;
    for (const DriveCheck& check : checks) seen = seen || check.letter == letter;
    if (seen) continue;
    const std::string root{letter, ':', '\\'};
    DriveCheck check{letter, ""};
    std::error_code error;
    // A root that is not a folder, or that cannot be examined, is reported as unmapped. A root
    // that is a folder but cannot be listed gets the system's message.
    if (!fs::is_directory(HostPath(root), error)) {
      check.problem = "is not mapped to an existing folder";
    } else {
      fs::directory_iterator listing(HostPath(root), error);
      if (error) check.problem = "cannot be read: " + error.message();
    }
    checks.push_back(check);
  }
  return checks;
}

}  // namespace quorvan::cli
