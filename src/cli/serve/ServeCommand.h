#pragma once
// `quorvan serve` in process: the search page on 127.0.0.1 until SIGINT or
// SIGTERM. Only the search page program links it (with the HTTP library).

#include <string>
#include <vector>

#include "cli/Cli.h"

namespace quorvan::cli {

// Serves on 127.0.0.1:options.port until SIGINT or SIGTERM; the options are
// checked already (the address is the loopback address). `args` are unused:
// the signature is the tool's ServeRunner.
int ServeCommand(CliIo& io, const std::vector<std::string>& args, const ServeOptions& options);

}  // namespace quorvan::cli
