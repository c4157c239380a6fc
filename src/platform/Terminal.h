#pragma once
// The console around the command-line tool.

namespace quorvan::platform {

// True when standard output is a terminal (not a file or a pipe).
bool StandardOutputIsTerminal();
// True when standard input is a terminal (someone there may answer).
bool StandardInputIsTerminal();

}  // namespace quorvan::platform
