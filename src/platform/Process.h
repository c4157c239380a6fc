#pragma once
// Starting other programs: used by the command-line tool and by tests that
// need a second process (the catalog's file sharing works across processes).

#include <string>
#include <vector>

namespace quorvan::platform {

// The full path of the running program's executable (empty when unknown),
// in this platform's form.
std::string ExecutablePath();

// Runs `program` (a path in this platform's form) with `arguments` and waits
// for it to end. Returns its exit code, or -1 when it could not be started or
// did not end normally. Arguments are passed as they are, without a shell.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace quorvan::platform
