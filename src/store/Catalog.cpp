#include "store/Catalog.h"

#include <string_view>

#include <new>

#include "platform/FileOps.h"
#include "platform/FileSystem.h"
#include "settings/SettingsFile.h"
#include "store/CatalogFiles.h"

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
  if (staged_) RemoveStaging();
  staged_ = false;
  ReleaseHold();
}

bool Catalog::Hold() {
  heldMap_ = platform::Files().NewMappedFile();
  heldPos_ = platform::Files().NewMappedFile();
  using Access = platform::MappedFile::Access;
  if (heldMap_ && heldPos_ && heldMap_->Open(folder_ + catalog_files::kWordMap, Access::kHold) &&
      heldPos_->Open(folder_ + catalog_files::kWordPos, Access::kHold)) {
    return true;
  }
  ReleaseHold();
  return false;
}

void Catalog::ReleaseHold() {
  heldMap_.reset();
  heldPos_.reset();
}

void Catalog::RemoveStaging() const {
  for (const char* name : catalog_files::kAll) {
    platform::RemoveFile(folder_ + name + kStagingSuffix);
  }
}

Result Catalog::ReplaceCatalog() {
  for (const char* name : catalog_files::kAll) {
    const std::string target = folder_ + name;
    const std::string staging = target + kStagingSuffix;
    if (platform::RenameOver(staging, target)) continue;
    // Some systems (Windows) refuse to replace a file that is held open, the
    // build's own hold included: let go of this file's hold, the last moment
    // it can be kept, and try again.
    const std::string_view file = name;
    platform::MappedFile* held = file == catalog_files::kWordMap   ? heldMap_.get()
                                 : file == catalog_files::kWordPos ? heldPos_.get()
                                                                   : nullptr;
    if (held == nullptr || !held->isOpen()) return result::WriteFailed;
    held->Close();
    if (!platform::RenameOver(staging, target)) return result::WriteFailed;
  }
  // The word index now writes into the catalog's own files, which it holds
  // exclusively: later saves go there directly.
  staged_ = false;
  ReleaseHold();
  return result::Ok;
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
    // The folder is read once here: every file of this search or build is
    // in it, whatever the setting says by the time of a later step.
    folder_ = SettingsFile::GetCatalogFolder(SettingsFile::GetSettingsPath());
    dictionary_ = std::make_unique<Dictionary>();
    fileTable_ = std::make_unique<FileTable>();
    if (load) {
      // The word index first: it takes the readers' share of the catalog's
      // lock, so the dictionary and file table read next are of the same
      // catalog and no build can replace them meanwhile.
      wordIndex_ = std::make_unique<WordIndex>(folder_);
      const Result opened = wordIndex_->Open(true);
      if (result::Failed(opened)) return opened;
      dictionary_->LoadForSearching(folder_);
      fileTable_->LoadForSearching(folder_);
      initialised_ = true;
      return opened;
    }
    wordIndex_ = std::make_unique<WordIndex>(folder_, kStagingSuffix);
    if (!Hold()) return result::CatalogUnavailable;
    // Staging files of a build that died are of no use any more.
    RemoveStaging();
    staged_ = true;
    const Result opened = wordIndex_->Open(false);
    if (result::Failed(opened)) {
      DestroyStores();
      return opened;
    }
    initialised_ = true;
    return opened;
  } catch (const std::bad_alloc&) {
    DestroyStores();
    return result::OutOfMemory;
  }
}

Result Catalog::Save() {
  if (!initialised_ || openedForSearching_) return result::NotInitialised;
  const char* suffix = staged_ ? kStagingSuffix : "";
  // Every step runs, even after an earlier one failed; the first failure is reported.
  const Result steps[] = {
      RunSaveStep([&] { return dictionary_->Save(folder_, suffix); }),
      RunSaveStep([&] { return fileTable_->Save(folder_, suffix); }),
      RunSaveStep([&] { return wordIndex_->Flush(); }),
  };
  for (Result step : steps) {
    if (result::Failed(step)) return step;
  }
  return staged_ ? ReplaceCatalog() : result::Ok;
}

}  // namespace quorvan
