/*
 * Finds this program's own path and runs another program to completion, building its command line
 * from arguments quoted one by one.
 */
#include "platform/Process.h"

#include <windows.h>

namespace quorvan::platform {
namespace {

// Quotes one argument the way the C runtime's command-line parser reads it back.
std::string Quote(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string out = "\"";
  std::size_t backslashes = 0;
  // Backslashes are counted and written only once the next character is known. Before a quote they
  // are doubled plus one, so x"y becomes "x\"y"; elsewhere they stay single. Trailing ones are
  // doubled so the closing quote is not escaped.
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

}  // namespace

std::string ExecutablePath() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut, so it counts as a failure.
  if (n == 0 || n >= MAX_PATH) return std::string();
  return std::string(path, n);
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::string commandLine = Quote(program);
  for (const std::string& argument : arguments) {
    commandLine += ' ';
    commandLine += Quote(argument);
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const bool ok = GetExitCodeProcess(process.hProcess, &code) != 0;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ok ? static_cast<int>(code) : -1;
}

}  // namespace quorvan::platform
