#pragma once
// The `quorvan` command-line tool: drive mappings, the settings file, the
// index run in the console and searches. RunQuorvan is the whole tool minus
// the process around it, so tests drive it in-process.

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/BuildGate.h"

namespace quorvan::cli {

// The tool's exit codes: one table for every command (the README lists it).
// 1 is an answer, not a fault: scripts can tell "not there" from "broken".
inline constexpr int kExitOk = 0;         // done
inline constexpr int kExitNo = 1;         // done, and the answer is no: a required word is not
                                          // in the catalog, damage was found, a key is not set
inline constexpr int kExitNoCatalog = 2;  // no catalog yet, or another program (an index run,
                                          // a search) holds it: index, or try again later
inline constexpr int kExitAborted = 3;    // index: the run was aborted (by the user, a signal)
inline constexpr int kExitFailed = 4;     // failed: a file or folder could not be created, read
                                          // or written, a run or a save failed, a damaged
                                          // catalog, a program that could not start
inline constexpr int kExitUsage = 64;     // bad arguments

// The options of `serve` (the search page; POSIX only).
struct ServeOptions {
  std::uint16_t port = 8765;
  std::string bind;  // empty or the loopback address; anything else is refused
};

struct CliIo;

// Runs `serve` once its arguments are parsed and checked; `args` are the
// tool's arguments as given (without the program name). Returns the exit code.
using ServeRunner =
    std::function<int(CliIo& io, const std::vector<std::string>& args, const ServeOptions&)>;

// The process around the tool.
struct CliIo {
  CliIo(std::ostream& output, std::ostream& errors, std::istream& input)
      : out(output), err(errors), in(input) {}

  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  // Standard output is a terminal: the index counters update on one line.
  bool terminal = false;
  // Set (asynchronously) when the user presses Ctrl-C; null: never.
  std::atomic<bool>* interrupted = nullptr;
  // Set (asynchronously) when the process is asked to end (SIGTERM, SIGHUP):
  // a run is aborted without asking, and nothing of it is saved; null: never.
  std::atomic<bool>* terminated = nullptr;
  // The abort question can be answered on `in` (the program's standard input
  // is a terminal); without an answer, Ctrl-C ends a run like SIGTERM.
  bool questionsAnswerable = true;
  // Called with true before an index run and false after it, so the process
  // routes Ctrl-C into `interrupted` (and the end signals into `terminated`)
  // only while a run can be aborted.
  std::function<void(bool)> catchInterrupts;
  // Where index runs wait for a test (see BuildGate); none unless the
  // process's environment names one at its start.
  BuildGate buildGate;
  // How this process runs `serve`. The `quorvan` program hands it to the
  // search page program beside it, so that only that program loads the HTTP
  // library; the search page program serves in process. Null: `serve` fails
  // with a message (nothing to serve with).
  ServeRunner serve;
};

// Runs the tool with `args` (without the program name); returns the exit code.
int RunQuorvan(const std::vector<std::string>& args, CliIo& io);

}  // namespace quorvan::cli
