/*
 * Replaces the running process with the search page program that lies beside this executable,
 * passing the given arguments on. ProgramFolderFile finds this executable's folder through the
 * Linux /proc/self/exe link, and StartServeProgram runs the named file there with execv.
 */
#include "cli/ServeProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "cli/TerminalText.h"

namespace quorvan::cli {

std::string ProgramFolderFile(const std::string& name) {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // A failed or empty read fails, and so does a result that fills the whole buffer, because it may
  // be cut short.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return "";
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1) + name;
}

int StartServeProgram(CliIo& io, const std::vector<std::string>& args, const ServeOptions&) {
  std::string program = ProgramFolderFile(kServeProgramName);
  if (program.empty()) {
    io.err << "quorvan: serve: cannot read this program's own path (/proc/self/exe)\n";
    return kExitFailed;
  }
  // The arguments are copied so that argv can hold modifiable pointers into strings the function
  // owns.
  std::vector<std::string> owned(args);
  std::vector<char*> argv{program.data()};
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Buffered output is flushed first, because execv replaces the process and anything still
  // buffered would be lost.
  io.out.flush();
  io.err.flush();
  ::execv(program.c_str(), argv.data());
  // execv returns only on failure; errno is saved before the stream output below can change it.
  const int error = errno;
  io.err << "quorvan: serve: cannot start the search page program " << TerminalText(program) << ": "
         << std::strerror(error) << "\n";
  return kExitFailed;
}

}  // namespace quorvan::cli
