#pragma once
// FileLookup: many single-file look-ups in a row, each answered as LookUpFile
// (DirectorySearch.h) answers it, with what it learns of folders kept between
// them.

#include <cstdint>
#include <memory>

#include "platform/DirectorySearch.h"

namespace quorvan::platform {

// Looks files up one after another with the answers LookUpFile would give,
// for a caller that looks up many (a search checks the file of every hit), in
// batches. Each batch sees the file system as it is when the batch starts
// and as it changes meanwhile, except where noted below.
// POSIX: the mapped path of each folder is worked out once and kept while
// its drive leads to the same folder (each batch looks once at each drive it
// uses: its mapping, the prefix and the folder reached; a drive mapped
// elsewhere or a folder replaced is seen by the next batch), and a
// folder asked for a second time in a batch is opened, so that further
// look-ups in it cost one stat of the name alone (a folder replaced during a
// batch is seen by the next one). Exists answers from a folder's names once
// the folder has been asked for often enough to repay reading them; those
// names serve the rest of the batch (a file added or removed meanwhile is
// seen by the next one), and later batches only while the folder shows that
// nothing in it was added, removed or renamed since: the same folder, with
// the same modification and change times, read well after its last change.
// Windows: LookUpFile.
// Thread notes: one thread at a time per object.
class FileLookup {
 public:
  // How long a folder must have been left unchanged before its names are
  // read for them to serve later batches: a change within the same tick of
  // the file system's clock as the last one leaves the folder's times as
  // they were. A negative span counts every folder as settled (tests that
  // set a folder's times themselves).
  static constexpr std::int64_t kSettledNanoseconds = 2000000000;

  explicit FileLookup(std::int64_t settledNanoseconds = kSettledNanoseconds);
  ~FileLookup();
  FileLookup(const FileLookup&) = delete;
  FileLookup& operator=(const FileLookup&) = delete;

  // Starts a new batch (the first starts with the object).
  void NewBatch();
  // As LookUpFile(windowsPath, record); also false when memory runs out.
  bool LookUp(const char* windowsPath, FindRecord* record);
  // True exactly when LookUp would find the file, for a caller that needs
  // nothing else of it.
  bool Exists(const char* windowsPath);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::int64_t settledNanoseconds_;
};

}  // namespace quorvan::platform
