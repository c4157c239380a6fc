// `quorvan index`: the Index Generator flow in the console, with the drives and
// the catalog folder checked first so that a run that cannot find anything
// never replaces a good catalog with an empty one.

#include <ostream>

#include "app/IndexDialog.h"
#include "cli/CatalogCheck.h"
#include "cli/Commands.h"
#include "cli/ConsoleIndexHost.h"
#include "core/EngineCore.h"
#include "settings/SettingsFile.h"

namespace quorvan::cli {

namespace {

constexpr std::uint32_t kDrivesCapacity = 32;  // as the index run reads the key

// Warns about each drive that cannot be walked; false when none can.
bool CheckConfiguredDrives(CliIo& io, const std::string& settingsPath) {
  const std::vector<DriveCheck> checks = CheckDrives(
      SettingsFile::ReadString(settingsPath, "index", "drives", "", kDrivesCapacity));
  bool anyWalkable = false;
  for (const DriveCheck& check : checks) {
    if (check.problem.empty()) {
      anyWalkable = true;
    } else {
      io.err << "quorvan: index: drive " << check.letter << ": " << check.problem << "\n";
    }
  }
  if (anyWalkable) return true;
  io.err << "quorvan: index: "
         << (checks.empty() ? "no drive to index (quorvan config set index drives LETTERS)"
                            : "no drive can be walked")
         << "; the catalog is left as it is\n";
  return false;
}

}  // namespace

int IndexCommand(CliIo& io, const IndexOptions& options) {
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  if (!CheckConfiguredDrives(io, settingsPath)) return kExitFailed;
  const std::string folder = SettingsFile::GetCatalogFolder(settingsPath);
  std::string error;
  if (!EnsureCatalogFolder(folder, &error)) io.err << "quorvan: index: " << error << "\n";

  EngineCore core;
  ConsoleIndexHost host(io, options.yes);
  ShowIndexGenerator(core, host);
  switch (host.outcome()) {
    case IndexOutcome::Finished:
      return kExitOk;
    case IndexOutcome::Aborted:
      return kExitAborted;
    case IndexOutcome::LockFailed:
      io.err << "quorvan: index: " << CatalogLockCause(settingsPath, folder) << "\n";
      return kExitUnavailable;
    case IndexOutcome::Failed:
    case IndexOutcome::None:
      break;
  }
  return kExitFailed;
}

}  // namespace quorvan::cli
