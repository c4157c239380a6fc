// The search page program `quorvan-serve`: the whole tool, with `serve` run
// in this process. `quorvan serve` starts it from the tool's own folder.

#include "cli/ToolMain.h"
#include "cli/serve/ServeCommand.h"

int main(int argc, char** argv) {
  return quorvan::cli::ToolMain(argc, argv, quorvan::cli::ServeCommand);
}
