/*
 * Lists the folder entries that match a wildcard pattern and looks up single files, turning each
 * Win32 find entry into a FindRecord. DirectorySearch::Start opens the search and keeps the first
 * entry as pending. Next hands that entry out first, then pulls more with FindNextFileA, and Close
 * ends the search and frees its state. Start and the destructor both call Close, so one object can
 * be restarted with a new pattern. unreadable_ tells a folder that could not be listed apart from
 * one that simply matched nothing.
 */
#include "platform/DirectorySearch.h"

#include <cstring>
#include <new>

#include <windows.h>

namespace quorvan::platform {
namespace {

std::uint64_t Join(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Zeroes the record first, then forces a final NUL into both name fields, so they stay terminated
// even when the source arrays were full.
void FillRecord(const WIN32_FIND_DATAA& data, FindRecord* record) {
  *record = FindRecord{};
  record->attributes = data.dwFileAttributes;
  record->creationTime = Join(data.ftCreationTime);
  record->lastAccessTime = Join(data.ftLastAccessTime);
  record->lastWriteTime = Join(data.ftLastWriteTime);
  record->sizeHigh = data.nFileSizeHigh;
  record->sizeLow = data.nFileSizeLow;
  static_assert(sizeof record->name == sizeof data.cFileName);
  static_assert(sizeof record->shortName == sizeof data.cAlternateFileName);
  std::memcpy(record->name, data.cFileName, sizeof record->name);
  record->name[sizeof record->name - 1] = '\0';
  std::memcpy(record->shortName, data.cAlternateFileName, sizeof record->shortName);
  record->shortName[sizeof record->shortName - 1] = '\0';
}

}  // namespace

struct DirectorySearch::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA pending;  // the entry FindFirstFileA already returned
  bool hasPending = false;
};

DirectorySearch::~DirectorySearch() { Close(); }

bool DirectorySearch::Start(const std::string& pattern) {
  Close();
  // Reset before each attempt, so a refusal from an earlier search does not carry over.
  unreadable_ = false;
  if (ListingRefused(pattern)) {
    unreadable_ = true;
    return false;
  }
  auto* state = new (std::nothrow) State;
  if (state == nullptr) return false;
  state->handle = FindFirstFileA(pattern.c_str(), &state->pending);
  if (state->handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // No such folder or no matching entry is an empty search; anything else
    // (access denied, a device error) leaves a folder that could not be listed.
    unreadable_ = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
                  error != ERROR_NO_MORE_FILES && error != ERROR_INVALID_NAME;
    delete state;
    return false;
  }
  state->hasPending = true;
  state_ = state;
  return true;
}

// This implementation leaves no entries out, so the list is always empty.
std::vector<std::string> DirectorySearch::LeftOut() const { return {}; }

bool DirectorySearch::Next(FindRecord* record) {
  if (state_ == nullptr) return false;
  if (state_->hasPending) {
    state_->hasPending = false;
    FillRecord(state_->pending, record);
    return true;
  }
  WIN32_FIND_DATAA data;
  if (!FindNextFileA(state_->handle, &data)) return false;
  FillRecord(data, record);
  return true;
}

void DirectorySearch::Close() {
  if (state_ == nullptr) return;
  FindClose(state_->handle);
  delete state_;
  state_ = nullptr;
}

bool LookUpFile(const std::string& windowsPath, FindRecord* record) {
  // Wildcards are refused, so that a name containing * or ? cannot match some other file.
  if (windowsPath.find_first_of("*?") != std::string::npos) return false;
  WIN32_FIND_DATAA data;
  HANDLE handle = FindFirstFileA(windowsPath.c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FindClose(handle);
  FillRecord(data, record);
  return true;
}

// Backup semantics lets folders be opened as well; the null creation and access times leave those
// two unchanged, and the 64-bit value is split into its low and high DWORDs.
bool SetLastWriteTime(const std::string& windowsPath, std::uint64_t fileTime) {
  HANDLE file = CreateFileA(windowsPath.c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(fileTime);
  time.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
  const bool ok = SetFileTime(file, nullptr, nullptr, &time) != 0;
  CloseHandle(file);
  return ok;
}

}  // namespace quorvan::platform
