// `quorvan index`: the Index Generator flow in the console, with the drives and
// the catalog folder checked first so that a run that cannot find anything
// never replaces a good catalog with an empty one.

#include <array>
#include <mutex>
#include <ostream>
#include <vector>

#include "app/IndexDialog.h"
#include "cli/CatalogCheck.h"
#include "cli/Commands.h"
#include "cli/ConsoleIndexHost.h"
#include "cli/TerminalText.h"
#include "core/EngineCore.h"
#include "settings/SettingsFile.h"

namespace quorvan::cli {

namespace {

constexpr std::uint32_t kDrivesCapacity = 32;  // as the index run reads the key

// Warns about each drive that cannot be walked; false when none can.
bool CheckConfiguredDrives(CliIo& io, const std::string& settingsPath) {
  const std::vector<DriveCheck> checks =
      CheckDrives(SettingsFile::ReadString(settingsPath, "index", "drives", "", kDrivesCapacity));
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

// Counts the files a run leaves out, by reason, and keeps their paths when
// they are to be listed. The run calls it from two threads.
class SkipReport {
 public:
  explicit SkipReport(bool keepPaths) : keepPaths_(keepPaths) {}

  void Add(SkipReason reason, const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++counts_[static_cast<std::size_t>(reason)];
    if (keepPaths_) paths_.push_back({reason, path});
  }

  // "Skipped N files: ..." and, when kept, one line per file.
  void Write(std::ostream& out) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::uint64_t total = 0;
    for (const std::uint64_t count : counts_) total += count;
    if (total == 0) return;
    out << "Skipped " << total << " files:";
    const char* separator = " ";
    for (std::size_t i = 0; i < counts_.size(); ++i) {
      if (counts_[i] == 0) continue;
      out << separator << counts_[i] << " " << kReasons[i];
      separator = ", ";
    }
    out << (keepPaths_ ? "\n" : " (--verbose lists them)\n");
    for (const auto& [reason, path] : paths_) {
      out << "  " << kReasons[static_cast<std::size_t>(reason)] << ": " << TerminalText(path)
          << "\n";
    }
  }

 private:
  static constexpr std::array<const char*, 7> kReasons = {"without a filter for their extension",
                                                          "with a path over 259 characters",
                                                          "unreadable",
                                                          "text starting with a byte-order mark",
                                                          "with a name holding a backslash",
                                                          "on a kernel file system such as /proc",
                                                          "unreadable folders"};

  const bool keepPaths_;
  mutable std::mutex mutex_;
  std::array<std::uint64_t, kReasons.size()> counts_ = {};
  std::vector<std::pair<SkipReason, std::string>> paths_;
};

}  // namespace

int IndexCommand(CliIo& io, const IndexOptions& options) {
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  if (!CheckConfiguredDrives(io, settingsPath)) return kExitFailed;
  const std::string folder = SettingsFile::GetCatalogFolder(settingsPath);
  std::string error;
  if (!EnsureCatalogFolder(folder, &error)) io.err << "quorvan: index: " << error << "\n";

  EngineCore core;
  SkipReport skipped(options.verbose);
  core.SetSkipListener(
      [&skipped](SkipReason reason, const std::string& path) { skipped.Add(reason, path); });
  ConsoleIndexHost host(io, options.yes);
  ShowIndexGenerator(core, host);
  skipped.Write(io.out);
  const std::string log = SettingsFile::ReadString(settingsPath, "debug", "inputlog", "", 261);
  if (!log.empty()) io.out << "Filter log: " << ShownPath(log) << "\n";
  switch (host.outcome()) {
    case IndexOutcome::Finished: return kExitOk;
    case IndexOutcome::Aborted: return kExitAborted;
    case IndexOutcome::LockFailed:
      io.err << "quorvan: index: " << CatalogLockCause(settingsPath, folder) << "\n";
      return kExitUnavailable;
    case IndexOutcome::Failed:
    case IndexOutcome::None: break;
  }
  return kExitFailed;
}

}  // namespace quorvan::cli
