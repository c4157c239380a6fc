#pragma once
// The index run: rebuilds the catalog's contents from the files on the
// drives of "index"/"drives". An enumeration thread walks them and queues
// every file whose extension names a filter; the calling thread registers
// and indexes each one through the Indexer, shows the counters through the
// view, lets the view's messages through once per file and once after the
// last (and once per megabyte of text while a long document is read) and
// honours the abort flag, also in the middle of a document.
//
// With "index"/"Workers" other than 1 (the default: one per processor core),
// worker threads read the documents ahead (ReadAhead) while the calling
// thread registers and adds them in the walk's order: the catalog, the
// counters, the messages, the filter log and the errors are the same as when
// the calling thread reads each document itself. Documents whose filter is
// bound to the calling thread (DocumentFilter::RunsOnAnyThread) are read
// there in their turn.
//
// Thread notes (a run has the caller's thread, the enumeration thread and
// the reading workers, which live only inside Run):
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
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "filters/FilterFactory.h"
#include "indexing/FileQueue.h"
#include "platform/FileOps.h"

namespace quorvan {

class Catalog;
class ExtensionMap;
class Indexer;
class IndexView;
class ReadAhead;

// Why an index run left a file out.
enum class SkipReason {
  NoFilter,       // no filter for its extension
  PathTooLong,    // its path has more than 259 characters
  Unreadable,     // its filter could not open it
  ByteOrderMark,  // a text file that starts with a byte-order mark
  NameNotListed,  // a name this platform cannot make a Windows path of
  // Not left out: its reader could not read it, and it is in the catalog
  // without words, as the word-processor filter enters every document it
  // cannot read.
  IndexedWithoutText,
  KernelFile,    // a file or folder on a kernel file system such as /proc
  FolderUnread,  // a folder that could not be listed (no access, a read error)
};

class IndexRun {
 public:
  // Kept by reference: `catalog`, `indexer`, `extensions` and `settingsPath` must outlive the
  // run.
  IndexRun(Catalog& catalog, Indexer& indexer, ExtensionMap& extensions,
           const std::string& settingsPath);
  ~IndexRun();
  IndexRun(const IndexRun&) = delete;
  IndexRun& operator=(const IndexRun&) = delete;

  // One run; `view` may be null. NotInitialised when the catalog is not
  // initialised; else the result of the last FileTable registration (Ok when
  // there was none; OutOfMemory when the run could not start).
  [[nodiscard]] Result Run(IndexView* view);

  // Set on the user's abort; read by both threads of a run, cleared by the
  // next Run.
  void RequestAbort() { abort_.store(true); }
  bool abortRequested() const { return abort_.load(); }
  std::uint32_t filesFound() const { return filesFound_.load(); }

  // The filter of each kind for the following runs (see MakeFilter).
  void SetFilterFactory(FilterFactory factory) { filterFactory_ = std::move(factory); }
  // Told of every file the following runs leave out, and of every document
  // they index without words because its reader could not read it, with the
  // reason, the file's Windows path and, where the filter knows it, what was
  // wrong in words for the user ("word-processor reader: DOCX: ..."; else
  // empty). Called on the enumeration thread for files the walk passes over
  // and on the run's thread for files whose filter refused them, so it must
  // be safe to call from both.
  using SkipListener =
      std::function<void(SkipReason, const std::string& path, const std::string& detail)>;
  void SetSkipListener(SkipListener listener) { skipListener_ = std::move(listener); }
  // Flow control of the following runs' queues, and the queue's wait
  // listener for tests (see FileQueue; none by default), which is called on
  // the enumeration thread when the walk pauses and on the run's thread when
  // the run waits for files.
  void SetQueueLimits(std::int32_t pauseAbove, std::int32_t resumeAt,
                      std::chrono::milliseconds checkInterval,
                      FileQueue::WaitListener waitListener = {});

 private:
  // The identities of the folders a run has entered, so that a folder
  // reached again (through a link, from anywhere in the run) is walked once.
  using FolderSet = std::set<std::pair<std::uint64_t, std::uint64_t>>;
  // The enumeration thread's routine and its walk; both return 0.
  int EnumerateDrives();
  int WalkDirectory(const std::string& folder, FolderSet& entered);
  void WalkEntries(const std::string& folder, FolderSet& entered);
  // Workers reading documents ahead of the run (see ReadAhead), started, or
  // null when the run's thread is to read every document itself: one worker
  // asked for, no filter that may run on another thread, no thread to be had.
  // May throw std::bad_alloc.
  std::unique_ptr<ReadAhead> StartReadAhead(std::int32_t workers, std::uintptr_t hostWindow);
  // Registers and indexes one found file, its document read by `readAhead`
  // when there is one; a registration's result becomes *last.
  void IndexFoundFile(const FoundFile& entry, ReadAhead* readAhead, Result* last,
                      std::uint32_t* lastShownFound);
  void ShowFound(std::uint32_t* lastShownFound);
  // Ends the run once the word index has refused occurrences (a file that
  // could not grow, a count at its limit): reports the limit to the view at
  // once and returns WriteFailed, the run's result.
  [[nodiscard]] Result StopAtCatalogLimit();

  Catalog& catalog_;
  Indexer& indexer_;
  ExtensionMap& extensions_;
  const std::string& settingsPath_;

  std::atomic<std::uint32_t> filesFound_{0};  // atomic: enumeration thread writes
  std::atomic<bool> abort_{false};            // atomic: any thread writes, both read
  std::unique_ptr<FileQueue> fileQueue_;      // set before the thread starts, reset after join
  IndexView* view_ = nullptr;                 // caller's thread only: the run's view

  void Skipped(SkipReason reason, const std::string& path, const std::string& detail = {}) const;

  FilterFactory filterFactory_;
  SkipListener skipListener_;  // set between runs; called by both threads
  std::int32_t queuePauseAbove_ = 1000;
  std::int32_t queueResumeAt_ = 800;
  std::chrono::milliseconds queueCheckInterval_{1000};
  FileQueue::WaitListener queueWaitListener_;
};

}  // namespace quorvan
