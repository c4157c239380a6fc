#include "platform/Environment.h"

#include <windows.h>

namespace quorvan::platform {

bool ReadEnvironmentVariable(const char* name, std::string* value) {
  value->clear();
  DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
  if (needed == 0) return false;
  std::string text(needed, '\0');
  DWORD length = GetEnvironmentVariableA(name, text.data(), needed);
  if (length == 0 || length >= needed) return length == 0 && GetLastError() == ERROR_SUCCESS;
  text.resize(length);
  *value = std::move(text);
  return true;
}

bool WriteEnvironmentVariable(const char* name, const char* value) {
  return SetEnvironmentVariableA(name, value) != 0;
}

}  // namespace quorvan::platform
