#pragma once
// Process environment variables.

#include <string>

namespace quorvan::platform {

// Reads the variable `name`. Returns false, and leaves *value empty, when it is not set.
bool ReadEnvironmentVariable(const char* name, std::string* value);

// Sets (value non-null) or removes (value null) a variable of this process.
// Used by tests and the command-line tool; the engine itself only reads.
bool WriteEnvironmentVariable(const char* name, const char* value);

}  // namespace quorvan::platform
