/*
 * Reads, sets or removes process environment variables through the C library.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace quorvan::platform {

bool ReadEnvironmentVariable(const char* name, std::string* value) {
  // Cleared first, so a missing variable leaves *value empty.
  value->clear();
  const char* text = std::getenv(name);
  if (text == nullptr) return false;
  *value = text;
  return true;
}

bool WriteEnvironmentVariable(const char* name, const char* value) {
  // A null value removes the variable.
  if (value == nullptr) return unsetenv(name) == 0;
  return setenv(name, value, 1) == 0;
}

}  // namespace quorvan::platform
