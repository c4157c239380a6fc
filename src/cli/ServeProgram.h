#pragma once
// `quorvan serve` through the search page program beside the tool. The tool
// program itself stays free of the HTTP library and of the TLS and
// compression libraries that library pulls in, which every other command
// would otherwise load and relocate at each start. POSIX only.

#include <string>
#include <vector>

#include "cli/Cli.h"

namespace quorvan::cli {

// The search page program's file name; it lies in the tool program's folder.
inline constexpr const char* kServeProgramName = "quorvan-serve";

// The path of the file `name` in the folder of the running program as the
// kernel knows it (/proc/self/exe: links to the program are followed, PATH
// and the working folder play no part). Empty when that cannot be read.
std::string ProgramFolderFile(const std::string& name);

// Replaces this process with the search page program, `args` passed on as
// given, so that it parses them again and serves (same process id, standard
// streams and environment). Returns only when that program cannot be
// started, after saying why: kExitFailed.
int StartServeProgram(CliIo& io, const std::vector<std::string>& args, const ServeOptions&);

}  // namespace quorvan::cli
