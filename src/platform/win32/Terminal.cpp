/*
 * Tells whether standard output and standard input each reach a terminal, through the C runtime's
 * _isatty.
 */
#include "platform/Terminal.h"

#include <io.h>
#include <cstdio>

namespace quorvan::platform {

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

}  // namespace quorvan::platform
