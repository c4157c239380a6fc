#include "app/IndexDialog.h"
#include "cli/Commands.h"
#include "cli/ConsoleIndexHost.h"
#include "core/EngineCore.h"

namespace quorvan::cli {

int IndexCommand(CliIo& io, const IndexOptions& options) {
  EngineCore core;
  ConsoleIndexHost host(io, options.yes);
  ShowIndexGenerator(core, host);
  switch (host.outcome()) {
    case IndexOutcome::Finished:
      return kExitOk;
    case IndexOutcome::Aborted:
      return kExitAborted;
    case IndexOutcome::LockFailed:
      return kExitUnavailable;
    case IndexOutcome::Failed:
    case IndexOutcome::None:
      break;
  }
  return kExitFailed;
}

}  // namespace quorvan::cli
