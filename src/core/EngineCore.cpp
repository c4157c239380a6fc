#include "core/EngineCore.h"

#include <new>

#include "indexing/FileQueue.h"
#include "indexing/WordScanner.h"
#include "settings/SettingsFile.h"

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

EngineCore::EngineCore() : settingsPath_(SettingsFile::GetSettingsPath()) {}

EngineCore::~EngineCore() {
  ResetSearch();
  DestroyStores();
  extensionMap_.clear();
  hits_.clear();
}

void EngineCore::DestroyStores() {
  // The word index goes last: it closes the catalog's files, and with them the
  // catalog's lock.
  dictionary_.reset();
  fileTable_.reset();
  wordIndex_.reset();
}

Result EngineCore::Init(bool load) {
  // Query words and hits point into the stores replaced below.
  ResetSearch();
  openedForSearching_ = load;
  // Stores left by an earlier failed Init hold no files, so destroying them
  // whether or not the engine is initialised changes nothing but memory.
  DestroyStores();
  // The old stores are gone: until the word index is open again the engine
  // holds no catalog, and must neither search nor save.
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

Result EngineCore::Save() {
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

void EngineCore::ResetSearch() {
  searchTime_ = 0;
  dateMode_ = 0;
  days_ = 0;
  cursors_.fill(nullptr);
  distance_ = 0;
  maxDistance_ = true;
  divisionFrom_ = 0;
  divisionTo_ = 100;
  queryWordCount_ = 0;
  hits_.clear();
}

}  // namespace quorvan
