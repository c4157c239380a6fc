#pragma once
// The index run: rebuilds the catalog's contents from the files on the
// drives of "index"/"drives". An enumeration thread walks them and queues
// every file whose extension names a filter; the calling thread registers
// and indexes each one through the Indexer, shows the counters through the
// view, lets the view's messages through once per file and honours the
// abort flag.
//
// Thread notes (a run has two threads: the caller's, and the enumeration
// thread that lives only inside Run):
//   abort_        atomic; set by RequestAbort from any thread (the view's
//                 Abort handler), read by both threads, cleared by Run.
//   filesFound_   atomic; counted up by the enumeration thread, read by the
//                 caller's thread for the view.
//   fileQueue_    the queue object is thread-safe (its own mutex); the pointer
//                 is set before the thread starts and reset after it joins.
//   extensions_   loaded before the thread starts, cleared after it joins;
//                 the thread only reads it (KindFor).
//   settingsPath_ fixed at construction; read by both threads.
//   catalog_, indexer_, view_, filterFactory_, queue limits: the caller's
//                 thread only.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Result.h"
#include "filters/FilterFactory.h"

namespace quorvan {

class Catalog;
class ExtensionMap;
class FileQueue;
struct FoundFile;
class Indexer;
class IndexView;

class IndexRun {
 public:
  IndexRun(Catalog& catalog, Indexer& indexer, ExtensionMap& extensions,
           const std::string& settingsPath);
  ~IndexRun();
  IndexRun(const IndexRun&) = delete;
  IndexRun& operator=(const IndexRun&) = delete;

  // One run; `view` may be null. NotInitialised when the catalog is not
  // initialised; else the result of the last FileTable registration (Ok when
  // there was none; OutOfMemory when the run could not start).
  Result Run(IndexView* view);

  // Set on the user's abort; read by both threads of a run, cleared by the
  // next Run.
  void RequestAbort() { abort_.store(true); }
  bool abortRequested() const { return abort_.load(); }
  std::uint32_t filesFound() const { return filesFound_.load(); }

  // The filter of each kind for the following runs (see MakeFilter).
  void SetFilterFactory(FilterFactory factory) { filterFactory_ = std::move(factory); }
  // Flow control of the following runs' queues (see FileQueue).
  void SetQueueLimits(std::int32_t pauseAbove, std::int32_t resumeAt,
                      std::chrono::milliseconds checkInterval);

 private:
  // The enumeration thread's routine and its walk; both return 0.
  int EnumerateDrives();
  int WalkDirectory(const std::string& folder);
  // Registers and indexes one found file; a registration's result becomes *last.
  void IndexFoundFile(const FoundFile& entry, Result* last, std::uint32_t* lastShownFound);
  void ShowFound(std::uint32_t* lastShownFound);

  Catalog& catalog_;
  Indexer& indexer_;
  ExtensionMap& extensions_;
  const std::string& settingsPath_;

  std::atomic<std::uint32_t> filesFound_{0};
  std::atomic<bool> abort_{false};
  std::unique_ptr<FileQueue> fileQueue_;
  IndexView* view_ = nullptr;  // the dialog's view while a run is shown

  FilterFactory filterFactory_;
  std::int32_t queuePauseAbove_ = 1000;
  std::int32_t queueResumeAt_ = 800;
  std::chrono::milliseconds queueCheckInterval_{1000};
};

}  // namespace quorvan
