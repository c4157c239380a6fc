/*
 * Builds the tool's CliIo from the process's standard streams, its terminal checks and two signal
 * flags, then runs RunQuorvan on the arguments. SIGINT sets `interrupted`, while SIGTERM and
 * SIGHUP set `terminated`; the tool switches these handlers on and off through CatchInterrupts.
 */
#include "cli/ToolMain.h"

#include <atomic>
#include <csignal>
#include <iostream>

#include "platform/Terminal.h"

namespace quorvan::cli {

namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> terminated{false};
// The handlers do nothing but store into these flags, and that is allowed in a signal handler only
// for lock-free atomics.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
  interrupted.store(true);
  std::signal(SIGINT, OnInterrupt);  // some platforms reset the handler on delivery
}

// SIGTERM and SIGHUP end an index run without saving it: the previous catalog
// stays whole.
extern "C" void OnTerminate(int signal) {
  terminated.store(true);
  std::signal(signal, OnTerminate);
}

void CatchInterrupts(bool on) {
  // With `on` false the default actions come back, so a signal then ends the process as usual.
  std::signal(SIGINT, on ? OnInterrupt : SIG_DFL);
  std::signal(SIGTERM, on ? OnTerminate : SIG_DFL);
#ifdef SIGHUP
  std::signal(SIGHUP, on ? OnTerminate : SIG_DFL);
#endif
}

}  // namespace

int ToolMain(int argc, char** argv, ServeRunner serve) {
  // The program name in argv[0] is left out.
  std::vector<std::string> args(argv + 1, argv + argc);
  CliIo io{std::cout, std::cerr, std::cin};
  io.terminal = platform::StandardOutputIsTerminal();
  io.questionsAnswerable = platform::StandardInputIsTerminal();
  io.interrupted = &interrupted;
  io.terminated = &terminated;
  io.catchInterrupts = CatchInterrupts;
  io.buildGate = BuildGate::FromEnvironment();
  io.serve = std::move(serve);
  const int code = RunQuorvan(args, io);
  // Flushed so that everything written reaches standard output before the exit code is returned.
  std::cout.flush();
  return code;
}

}  // namespace quorvan::cli
