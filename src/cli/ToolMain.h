#pragma once
// The process around the tool: its standard streams, its signals and how it
// runs `serve`. The `quorvan` program and the search page program differ only
// in the last.

#include "cli/Cli.h"

namespace quorvan::cli {

// Runs the tool on the process's arguments and standard streams; `serve`
// runs the `serve` command (null where the program cannot serve). Returns the
// process's exit code.
int ToolMain(int argc, char** argv, ServeRunner serve);

}  // namespace quorvan::cli
