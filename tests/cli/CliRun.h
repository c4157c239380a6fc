#pragma once
// Runs the quorvan tool in-process with its standard streams captured.

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"

namespace quorvan::test {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// `interrupt`: Ctrl-C was pressed before the run.
inline Outcome Quorvan(const std::vector<std::string>& args, const std::string& input = "",
                       bool interrupt = false) {
  std::ostringstream out, err;
  std::istringstream in(input);
  std::atomic<bool> interrupted{interrupt};
  cli::CliIo io{out, err, in};
  io.interrupted = &interrupted;
  const int code = cli::RunQuorvan(args, io);
  return {code, out.str(), err.str()};
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace quorvan::test
