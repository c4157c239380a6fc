/*
 * Finds the running program's own path, and runs another program as a child, waiting until it ends
 * and returning its exit code.
 */
#include "platform/Process.h"

#include <cerrno>
#include <climits>

#include <sys/wait.h>
#include <unistd.h>

namespace quorvan::platform {

std::string ExecutablePath() {
  char path[PATH_MAX];
  // readlink adds no NUL, so the string is built from the count it returns; a failure gives an
  // empty path.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  return std::string(path, static_cast<std::size_t>(n));
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child that exits with 3 gives 3; one ended by a signal gives -1, as do failed fork and wait.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quorvan::platform
