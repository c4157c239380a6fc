// `quorvan index`: the Index Generator flow in the console, with the drives and
// the catalog folder checked first so that a run that cannot find anything
// never replaces a good catalog with an empty one.

#include <array>
#include <ostream>
#include <vector>

#include "app/IndexDialog.h"
#include "base/Mutex.h"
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

// Counts the files a run leaves out, and the documents it indexes without
// words because their reader could not read them, by reason; keeps their
// paths and what was wrong when they are to be listed. The run calls it from
// two threads.
class SkipReport {
 public:
  explicit SkipReport(bool keepPaths) : keepPaths_(keepPaths) {}

  void Add(SkipReason reason, const std::string& path, const std::string& detail) {
    MutexLock hold(&mutex_);
    ++counts_[static_cast<std::size_t>(reason)];
    if (keepPaths_) listed_.push_back({reason, path, detail});
  }

  // "Skipped N files: ...", "Indexed without text: ..." and, when kept, one
  // line per file with what was wrong, where known.
  void Write(std::ostream& out) const {
    MutexLock hold(&mutex_);
    const char* more = keepPaths_ ? "\n" : " (--verbose lists them)\n";
    const std::size_t withoutText = static_cast<std::size_t>(SkipReason::IndexedWithoutText);
    std::uint64_t skipped = 0;
    for (std::size_t i = 0; i < counts_.size(); ++i) {
      if (i != withoutText) skipped += counts_[i];
    }
    if (skipped != 0) {
      out << "Skipped " << skipped << " files:";
      const char* separator = " ";
      for (std::size_t i = 0; i < counts_.size(); ++i) {
        if (counts_[i] == 0 || i == withoutText) continue;
        out << separator << counts_[i] << " " << kReasons[i];
        separator = ", ";
      }
      out << more;
    }
    if (counts_[withoutText] != 0) {
      out << "Indexed without text: " << counts_[withoutText]
          << " documents their reader could not read" << more;
    }
    for (const Listed& file : listed_) {
      out << "  " << kReasons[static_cast<std::size_t>(file.reason)] << ": "
          << TerminalText(file.path);
      if (!file.detail.empty()) out << " (" << TerminalText(file.detail) << ")";
      out << "\n";
    }
  }

 private:
  static constexpr std::array<const char*, 8> kReasons = {"without a filter for their extension",
                                                          "with a path over 259 characters",
                                                          "unreadable",
                                                          "text starting with a byte-order mark",
                                                          "with a name holding a backslash",
                                                          "unreadable, indexed without text",
                                                          "on a kernel file system such as /proc",
                                                          "unreadable folders"};
  struct Listed {
    SkipReason reason;
    std::string path;
    std::string detail;
  };

  const bool keepPaths_;
  mutable Mutex mutex_;
  std::array<std::uint64_t, kReasons.size()> counts_ GUARDED_BY(mutex_) = {};
  std::vector<Listed> listed_ GUARDED_BY(mutex_);
};

}  // namespace

int IndexCommand(CliIo& io, const IndexOptions& options) {
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  if (!CheckConfiguredDrives(io, settingsPath)) return kExitFailed;
  const std::string folder = SettingsFile::GetCatalogFolder(settingsPath);
  const Status made = EnsureCatalogFolder(folder);
  if (!made.ok()) io.err << "quorvan: index: " << made.message() << "\n";

  EngineCore core;
  SkipReport skipped(options.verbose);
  core.SetSkipListener(
      [&skipped](SkipReason reason, const std::string& path, const std::string& detail) {
        skipped.Add(reason, path, detail);
      });
  ConsoleIndexHost host(io, options.yes);
  ShowIndexGenerator(core, host);
  skipped.Write(io.out);
  const std::string log = SettingsFile::ReadString(settingsPath, "debug", "inputlog", "", 261);
  if (!log.empty()) io.out << "Filter log: " << ShownPath(log) << "\n";
  switch (host.outcome()) {
    case IndexOutcome::Finished: return kExitOk;
    case IndexOutcome::Aborted: return kExitAborted;
    case IndexOutcome::LockFailed: {
      const LockCause cause = CatalogLockCause(settingsPath, folder);
      io.err << "quorvan: index: " << cause.text << "\n";
      return cause.held ? kExitNoCatalog : kExitFailed;
    }
    case IndexOutcome::Failed:
    case IndexOutcome::None: break;
  }
  return kExitFailed;
}

}  // namespace quorvan::cli
