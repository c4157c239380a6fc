// The `quorvan` program: the tool on the process's standard streams.

#include <atomic>
#include <csignal>
#include <iostream>

#include "cli/Cli.h"
#include "platform/Terminal.h"

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
  interrupted.store(true);
  std::signal(SIGINT, OnInterrupt);  // some platforms reset the handler on delivery
}

void CatchInterrupts(bool on) { std::signal(SIGINT, on ? OnInterrupt : SIG_DFL); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  quorvan::cli::CliIo io{std::cout, std::cerr, std::cin};
  io.terminal = quorvan::platform::StandardOutputIsTerminal();
  io.interrupted = &interrupted;
  io.catchInterrupts = CatchInterrupts;
  const int code = quorvan::cli::RunQuorvan(args, io);
  std::cout.flush();
  return code;
}
