// `quorvan check`: the catalog's six files checked against their layouts and
// against each other; and the quick form of the same check that a search runs
// when it opens the catalog.

#include <ostream>

#include "cli/CatalogCheck.h"
#include "cli/Commands.h"
#include "cli/TerminalText.h"
#include "settings/SettingsFile.h"
#include "store/CatalogVerifier.h"

namespace quorvan::cli {

// Verifies the settings' catalog in full depth. An absent catalog and an unchecked one both exit
// with kExitNoCatalog. A checked catalog prints each damage line, then exits with kExitNo when
// damaged, or with kExitOk and its counts when sound.
int CheckCommand(CliIo& io) {
  const std::string folder = SettingsFile::GetCatalogFolder(SettingsFile::GetSettingsPath());
  const CatalogReport report = CatalogVerifier::Verify(folder, CatalogVerifier::Depth::kFull);
  if (report.absent) {
    io.err << "quorvan: check: no catalog in " << ShownPath(folder) << "; run quorvan index\n";
    return kExitNoCatalog;
  }
  if (!report.checked) {
    io.err << "quorvan: check: the catalog in " << ShownPath(folder)
           << " is being built by another program; check it when the run has ended\n";
    return kExitNoCatalog;
  }
  for (const std::string& line : report.damage) io.out << TerminalText(line) << "\n";
  if (!report.sound()) {
    io.out << "The catalog in " << ShownPath(folder) << " is damaged; quorvan index rebuilds it.\n";
    return kExitNo;
  }
  io.out << "The catalog in " << ShownPath(folder) << " is sound: " << report.documents
         << " documents, " << report.words << " words, " << report.records
         << " occurrence records, " << report.positions << " positions.\n";
  return kExitOk;
}

Status CheckCatalogAtOpen(const std::string& folder) {
  const CatalogReport report = CatalogVerifier::Verify(folder, CatalogVerifier::Depth::kQuick);
  // Only a catalog that is present, checked and damaged gives an error here; an absent or
  // unchecked catalog passes.
  if (!report.checked || report.absent || report.damage.empty()) return Status::Ok();
  std::string text =
      "the catalog in " + ShownPath(folder) + " is damaged (" + TerminalText(report.damage.front());
  // Only the first damage is quoted, so three damages read as "(first; and more)".
  if (report.damage.size() > 1) text += "; and more";
  return Status::Error(text +
                       "); quorvan check lists the damage, quorvan index rebuilds the catalog");
}

}  // namespace quorvan::cli
