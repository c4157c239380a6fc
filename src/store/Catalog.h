#pragma once
// The catalog's three stores (Dictionary, FileTable, WordIndex) opened
// together for searching (Init(true)) or created together for building
// (Init(false)), and saved together after an index run. Pointers handed out
// by the stores stay valid until the next Init, so whoever holds such
// pointers (the query) must drop them before calling it.
//
// Thread notes: one thread at a time. During an index run only the caller's
// thread touches the stores; the enumeration thread never does.

#include <memory>

#include "base/Result.h"
#include "store/Dictionary.h"
#include "store/FileTable.h"
#include "store/WordIndex.h"

namespace quorvan {

class Catalog {
 public:
  Catalog() = default;
  ~Catalog();  // the stores go in the order DestroyStores gives
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  // Replaces the stores: load true opens the catalog for searching, load
  // false creates an empty one for building. Ok or CatalogUnavailable
  // (OutOfMemory when the stores cannot be made). The catalog is initialised
  // only after a successful Init; a failed one leaves it uninitialised, since
  // the stores it had are gone by then.
  Result Init(bool load);
  // Writes the dictionary and file table and flushes the word index; every
  // step runs even after an earlier one failed. NotInitialised before Init or
  // after Init(true); else the first failure.
  Result Save();

  bool initialised() const { return initialised_; }
  bool openedForSearching() const { return openedForSearching_; }
  Dictionary* dictionary() const { return dictionary_.get(); }
  FileTable* fileTable() const { return fileTable_.get(); }
  WordIndex* wordIndex() const { return wordIndex_.get(); }

 private:
  // Destroys the dictionary, the file table and the word index, in this order.
  void DestroyStores();

  std::unique_ptr<FileTable> fileTable_;
  std::unique_ptr<Dictionary> dictionary_;
  std::unique_ptr<WordIndex> wordIndex_;
  bool initialised_ = false;
  bool openedForSearching_ = false;
};

}  // namespace quorvan
