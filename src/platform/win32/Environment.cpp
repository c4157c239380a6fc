#include "platform/Environment.h"

#include <windows.h>

namespace quorvan::platform {

bool ReadEnvironmentVariable(const char* name, std::string* value) {
  value->clear();
  DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
  if (needed == 0) return false;
  std::string text(needed, '\0');
  // An empty variable reads as length 0 without an error; a variable that
  // vanished in between reads as 0 with ERROR_ENVVAR_NOT_FOUND.
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetEnvironmentVariableA(name, text.data(), needed);
  if (length >= needed) return false;
  if (length == 0 && GetLastError() != ERROR_SUCCESS) return false;
  text.resize(length);
  *value = std::move(text);
  return true;
}

bool WriteEnvironmentVariable(const char* name, const char* value) {
  return SetEnvironmentVariableA(name, value) != 0;
}

}  // namespace quorvan::platform
