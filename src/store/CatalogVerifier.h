#pragma once
// Checks a catalog's six files against their layouts and against each other,
// the way an integrity check of a database does, without loading them into
// the stores (the loaders forgive damage; this class names it).
//
// Two depths:
//   - quick: what can be seen from the files' sizes and headers alone (a
//     missing or cut file, a count the file cannot hold, a block's `used`
//     beyond its capacity, a block left part-full before the last one, a
//     word index file that is not whole megabytes). It reads a few bytes per
//     block, so a search can afford it at every open.
//   - full: the quick checks, then every entry, record and position: texts
//     and paths that do not resolve, repeated words, records outside the
//     file table, chains that do not run backwards through the file or whose
//     document ids do not decrease, records reached by no chain or by two,
//     slots that do not tile WordPos.bin, positions out of order or beyond
//     their document's word count, occurrence counts below the positions
//     stored, non-zero bytes past the used part of the word index.
//
// Reading only: nothing is created or changed, also when files are missing.
// Both depths hold the word index files open as a reader while they run, so
// no index run can rebuild the catalog meanwhile (the catalog's lock), and a
// catalog that an index run holds is reported as not checked.

#include <cstdint>
#include <string>
#include <vector>

namespace quorvan {

struct CatalogReport {
  // False when another program holds the catalog for building: nothing was
  // checked then.
  bool checked = true;
  // True when none of the six files exists.
  bool absent = false;
  // One line per damage found, "File.bin: what" (at most a few per kind of
  // damage, then a line saying how many more there are).
  std::vector<std::string> damage;
  // What the files hold, as far as they could be read.
  std::uint32_t documents = 0;
  std::uint32_t words = 0;
  std::uint32_t records = 0;
  std::uint32_t positions = 0;

  bool sound() const { return checked && !absent && damage.empty(); }
};

class CatalogVerifier {
 public:
  enum class Depth { kQuick, kFull };

  // Checks the catalog in `windowsFolder` (a Windows path ending in '\').
  static CatalogReport Verify(const std::string& windowsFolder, Depth depth);
};

}  // namespace quorvan
