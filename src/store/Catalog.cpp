#include "store/Catalog.h"

#include <new>

namespace quorvan {

namespace {

// Runs one step of Save; a step that runs out of memory reports OutOfMemory
// instead of letting the exception leave the engine.
template <typename Step>
Result RunSaveStep(Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return result::OutOfMemory;
  }
}

}  // namespace

Catalog::~Catalog() { DestroyStores(); }

void Catalog::DestroyStores() {
  // The word index goes last: it closes the catalog's files, and with them the
  // catalog's lock.
  dictionary_.reset();
  fileTable_.reset();
  wordIndex_.reset();
}

Result Catalog::Init(bool load) {
  openedForSearching_ = load;
  // Stores left by an earlier failed Init hold no files, so destroying them
  // whether or not the catalog is initialised changes nothing but memory.
  DestroyStores();
  // The old stores are gone: until the word index is open again there is no
  // catalog to search or save.
  initialised_ = false;

  try {
    dictionary_ = std::make_unique<Dictionary>();
    fileTable_ = std::make_unique<FileTable>();
    wordIndex_ = std::make_unique<WordIndex>();
    if (load) {
      dictionary_->Load();
      fileTable_->Load();
    }
    const Result opened = wordIndex_->Open(load);
    if (!result::Failed(opened)) initialised_ = true;
    return opened;
  } catch (const std::bad_alloc&) {
    DestroyStores();
    return result::OutOfMemory;
  }
}

Result Catalog::Save() {
  if (!initialised_ || openedForSearching_) return result::NotInitialised;
  // Every step runs, even after an earlier one failed; the first failure is reported.
  const Result steps[] = {
      RunSaveStep([&] { return dictionary_->Save(); }),
      RunSaveStep([&] { return fileTable_->Save(); }),
      RunSaveStep([&] { return wordIndex_->Flush(); }),
  };
  for (Result step : steps) {
    if (result::Failed(step)) return step;
  }
  return result::Ok;
}

}  // namespace quorvan
