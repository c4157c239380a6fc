// The `quorvan` program: the tool on the process's standard streams. `serve`
// is handed to the search page program beside it (POSIX).

#include "cli/ToolMain.h"
#ifdef QUORVAN_HAVE_SERVE
#include "cli/ServeProgram.h"
#endif

int main(int argc, char** argv) {
#ifdef QUORVAN_HAVE_SERVE
  return quorvan::cli::ToolMain(argc, argv, quorvan::cli::StartServeProgram);
#else
  return quorvan::cli::ToolMain(argc, argv, nullptr);
#endif
}
