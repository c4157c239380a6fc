#pragma once
// The catalog's three stores (Dictionary, FileTable, WordIndex) opened
// together for searching (Init(true)) or created together for building
// (Init(false)), and saved together after an index run. Pointers handed out
// by the stores stay valid until the next Init, so whoever holds such
// pointers (the query) must drop them before calling it.
//
// A build never costs the catalog it replaces. Init(false) holds the
// catalog's word index pair exclusively (so no reader opens it and no second
// build starts; the contents stay as they are) and builds into staging files
// beside the six catalog files, named like them followed by ".new". Only a
// successful Save moves the six staging files over the catalog's, one rename
// each, WordMap.bin last, while the hold still keeps readers out; readers take
// WordMap.bin first and keep it while they load the rest, so they see the old
// catalog or the new one, never a mix. A build that fails, is given up (Init
// or destruction without a successful Save) or dies leaves the catalog as it
// was; its staging files are removed when the catalog object lets go of them,
// or when the next build starts.
//
// Init reads the catalog folder from the settings once and hands it to the
// stores; everything until the next Init (loads, saves, the staging files and
// their renames) happens in that folder, so a change of the setting takes
// effect at the next Init.
//
// Thread notes: one thread at a time. During an index run only the caller's
// thread touches the stores; the enumeration thread never does.

#include <memory>
#include <string>

#include "base/Result.h"
#include "platform/MappedFile.h"
#include "store/Dictionary.h"
#include "store/FileTable.h"
#include "store/WordIndex.h"

namespace quorvan {

// Follows a catalog file's name to name its staging file.
inline constexpr const char* kStagingSuffix = ".new";

class Catalog {
 public:
  Catalog() = default;
  ~Catalog();  // the stores go in the order DestroyStores gives
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  // Replaces the stores: load true opens the catalog for searching, load
  // false starts building a new one (see above). Ok or CatalogUnavailable
  // (OutOfMemory when the stores cannot be made). The catalog is initialised
  // only after a successful Init; a failed one leaves it uninitialised, since
  // the stores it had are gone by then.
  [[nodiscard]] Result Init(bool load);
  // Writes the dictionary and file table and flushes the word index; every
  // step runs even after an earlier one failed. Then, for a build, the staged
  // files replace the catalog's. NotInitialised before Init or after
  // Init(true); else the first failure (WriteFailed when the files could not
  // replace the catalog's). After a failure the catalog's files are as they
  // were before the build.
  [[nodiscard]] Result Save();

  bool initialised() const { return initialised_; }
  bool openedForSearching() const { return openedForSearching_; }
  Dictionary* dictionary() const { return dictionary_.get(); }
  FileTable* fileTable() const { return fileTable_.get(); }
  WordIndex* wordIndex() const { return wordIndex_.get(); }

 private:
  // Destroys the dictionary, the file table and the word index, in this
  // order, then removes unsaved staging files and lets go of the hold.
  void DestroyStores();
  // Holds the catalog's word index pair for a build; false when another
  // engine has the catalog open.
  bool Hold();
  void ReleaseHold();
  // Removes the six staging files (those that exist).
  void RemoveStaging() const;
  // Moves the six staging files over the catalog's.
  [[nodiscard]] Result ReplaceCatalog();

  std::string folder_;  // the catalog folder, read from the settings by Init
  std::unique_ptr<FileTable> fileTable_;
  std::unique_ptr<Dictionary> dictionary_;
  std::unique_ptr<WordIndex> wordIndex_;
  std::unique_ptr<platform::MappedFile> heldMap_;  // the build's hold on WordMap.bin
  std::unique_ptr<platform::MappedFile> heldPos_;  // ... and on WordPos.bin
  bool staged_ = false;  // building into staging files that have not replaced the catalog's
  bool initialised_ = false;
  bool openedForSearching_ = false;
};

}  // namespace quorvan
