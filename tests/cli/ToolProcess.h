#pragma once
// A program run in a process of its own (POSIX): its standard output and
// errors go to one file, its input is /dev/null.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace quorvan::test {

// Starts `program` with `args`, its output in the host file `outputPath`; the
// environment is this process's plus `extraEnvironment` ("NAME=value").
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& outputPath,
                          const std::vector<std::string>& extraEnvironment = {}) {
  // Everything the child needs is made before the fork: between fork and
  // exec a child of a threaded process may only make async-signal-safe calls.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
  for (const std::string& entry : extraEnvironment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = ::open("/dev/null", O_RDONLY);
  if (out < 0 || in < 0) ::_exit(120);
  ::dup2(out, 1);
  ::dup2(out, 2);
  ::dup2(in, 0);
  ::execve(program.c_str(), argv.data(), envp.data());
  ::_exit(121);
}

// The exit code, or 128 + the signal that ended the process.
inline int WaitProgram(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace quorvan::test
