#pragma once
// The console around the command-line tool.

namespace quorvan::platform {

// True when standard output is a terminal (not a file or a pipe).
bool StandardOutputIsTerminal();

}  // namespace quorvan::platform
