/*
 * Reports whether standard output or standard input is attached to a terminal.
 */
#include "platform/Terminal.h"

#include <unistd.h>

namespace quorvan::platform {

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

}  // namespace quorvan::platform
