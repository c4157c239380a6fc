#pragma once
// Reading documents ahead of an index run on worker threads, while the run's
// own thread adds them to the catalog strictly in the order the walk found
// them. Workers take the walk's files from its queue in order, each file
// numbered as taken, and read each into a ReadyDocument with their own
// filters; the run's thread asks for the files in that order (Next) and
// waits for each one's document (Await). So the catalog is built from the
// same documents in the same order as by one thread alone, byte for byte.
//
// Bounds: at most `window` files are taken ahead of the one the run is on,
// and a document being read ahead stops growing (its worker waits) while the
// documents read ahead hold more than `byteBudget` bytes; the document the
// run is on is never held back, so the run always moves on.
//
// While the run waits for a document, the document's worker lets it see the
// view's messages once per megabyte of text: the worker stops at that point
// until the run has dispatched them, then asks the abort flag, exactly where
// a run reading the document itself would. A document whose kind has no
// filter of its own in the workers (its filter is bound to the run's thread)
// is handed back unread: the run reads it itself. The workers are helpers of
// the thread that made the object (platform::CallHelper): what interrupts
// that thread's blocking call interrupts theirs.
//
// Thread notes: Next and Await are called by the run's thread only; the
// workers are the object's own threads. Everything shared (the ring of
// slots, the counters) is guarded by mutex_; a slot's document belongs to
// its worker while it is read and to the run's thread once it is ready.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/Mutex.h"
#include "filters/DocumentFilter.h"
#include "indexing/DocumentReader.h"
#include "indexing/FileQueue.h"
#include "platform/CallInterrupter.h"

namespace quorvan {

class ReadAhead {
 public:
  // One worker's filters: its own filter of each kind that may run on any
  // thread, null for the kinds the run's thread reads itself.
  using WorkerFilters = std::array<std::unique_ptr<DocumentFilter>, kFilterNone>;

  static constexpr std::chrono::milliseconds kInterruptInterval{100};

  struct Limits {
    std::size_t window = 8;              // files taken ahead of the run's
    std::size_t byteBudget = 256 << 20;  // bytes of documents read ahead
  };

  // `queue` and `abort` must outlive the object. One worker per element of
  // `workers`.
  ReadAhead(FileQueue& queue, std::vector<WorkerFilters> workers, const std::atomic<bool>& abort,
            Limits limits);
  // Stops the workers (finishing the queue, so that none waits in it) and
  // joins them. A worker held in a call that never returns (a FIFO no one
  // writes, once the run has taken up an end request and moved on) has its
  // call interrupted, again every kInterruptInterval, until it has left.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts the workers. Throws std::system_error when not even one thread
  // could be started (then nothing was taken from the queue).
  void Start();

  // The next file in the walk's order; false once the walk has ended and
  // every file has been handed out. Blocks while the walk has none. Lets go
  // of the document of the file handed out before.
  bool Next(FoundFile* entry);
  // The document of the file Next handed out last, once it is read; null
  // when it is for the run's thread to read. While it waits, `dispatch` runs
  // once per megabyte of text the document delivers.
  const ReadyDocument* Await(const std::function<void()>& dispatch);

 private:
  struct Slot {
    FoundFile entry;
    bool taken = false;     // holds a file not yet let go of by the run
    bool reading = false;   // its worker is reading it
    bool ready = false;     // read (or for the run to read)
    bool readHere = false;  // for the run's thread to read
    std::size_t bytes = 0;  // what its document holds, once ready
    std::unique_ptr<ReadyDocument> document = std::make_unique<ReadyDocument>();
  };

  void Work(WorkerFilters& filters);
  // A worker's check after each megabyte of document `number`'s text.
  bool StopCheck(std::uint64_t number, const ReadyDocument& document);
  Slot& SlotOf(std::uint64_t number) REQUIRES(mutex_) { return ring_[number % ring_.size()]; }

  FileQueue& queue_;
  std::vector<WorkerFilters> filters_;
  const std::atomic<bool>& abort_;
  // The thread that made the object (the run's): the workers are its
  // helpers, so that ending its blocking call ends theirs (a document that
  // never delivers, such as a FIFO, holds a worker as it would the run).
  const std::thread::id runThread_ = std::this_thread::get_id();
  const std::size_t byteBudget_;
  std::vector<std::thread> threads_;

  Mutex mutex_;
  CondVar changed_{&mutex_};  // any of the below changed
  std::vector<Slot> ring_ GUARDED_BY(mutex_);
  std::uint64_t nextTaken_ GUARDED_BY(mutex_) = 0;  // number of the next file taken
  std::uint64_t current_ GUARDED_BY(mutex_) = 0;    // the file the run is on, or is next on
  bool handedOut_ GUARDED_BY(mutex_) = false;       // Next has handed out current_
  bool taking_ GUARDED_BY(mutex_) = false;          // a worker waits in the queue
  bool ended_ GUARDED_BY(mutex_) = false;           // the queue has no more files
  std::uint64_t end_ GUARDED_BY(mutex_) = 0;        // the number past the last file
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::size_t working_ GUARDED_BY(mutex_) = 0;     // workers started and not yet left
  std::size_t readyBytes_ GUARDED_BY(mutex_) = 0;  // documents ready, not let go of
  // The current document's megabytes: posted by its worker, dispatched by the run.
  std::uint64_t ticksPosted_ GUARDED_BY(mutex_) = 0;
  std::uint64_t ticksServed_ GUARDED_BY(mutex_) = 0;
};

}  // namespace quorvan
