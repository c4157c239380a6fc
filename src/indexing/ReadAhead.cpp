#include "indexing/ReadAhead.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace quorvan {

ReadAhead::ReadAhead(FileQueue& queue, std::vector<WorkerFilters> workers,
                     const std::atomic<bool>& abort, Limits limits)
    : queue_(queue),
      filters_(std::move(workers)),
      abort_(abort),
      byteBudget_(limits.byteBudget),
      ring_(std::max<std::size_t>(limits.window, 1)) {}

ReadAhead::~ReadAhead() {
  {
    MutexLock hold(&mutex_);
    stopping_ = true;
    changed_.SignalAll();
  }
  queue_.Finish();
  const platform::CallInterrupter runThread;  // the destructor runs on the run's thread
  mutex_.Lock();
  while (working_ > 0) {
    if (changed_.WaitFor(kInterruptInterval)) continue;  // a worker left: check again
    mutex_.Unlock();
    runThread.InterruptHelpers();
    mutex_.Lock();
  }
  mutex_.Unlock();
  for (std::thread& thread : threads_) thread.join();
}

void ReadAhead::Start() {
  for (WorkerFilters& filters : filters_) {
    {
      MutexLock hold(&mutex_);
      ++working_;
    }
    try {
      threads_.emplace_back([this, &filters] { Work(filters); });
    } catch (const std::system_error&) {
      MutexLock hold(&mutex_);
      --working_;
      if (threads_.empty()) throw;
      break;  // the workers there are will do
    }
  }
}

bool ReadAhead::Next(FoundFile* entry) {
  MutexLock hold(&mutex_);
  if (handedOut_) {
    Slot& done = SlotOf(current_);
    done.taken = false;
    readyBytes_ -= done.bytes;  // 0 unless its document was read and counted
    done.bytes = 0;
    ++current_;
    handedOut_ = false;
    ticksPosted_ = ticksServed_ = 0;
    changed_.SignalAll();
  }
  for (;;) {
    if (ended_ && end_ == current_) return false;
    Slot& slot = SlotOf(current_);
    if (slot.taken && nextTaken_ > current_) {
      *entry = slot.entry;
      handedOut_ = true;
      return true;
    }
    changed_.Wait();
  }
}

const ReadyDocument* ReadAhead::Await(const std::function<void()>& dispatch) {
  mutex_.Lock();
  Slot& slot = SlotOf(current_);
  while (!slot.ready) {
    if (ticksPosted_ > ticksServed_) {
      const std::uint64_t posted = ticksPosted_;
      mutex_.Unlock();
      if (dispatch) dispatch();
      mutex_.Lock();
      ticksServed_ = posted;
      changed_.SignalAll();
      continue;
    }
    changed_.Wait();
  }
  const ReadyDocument* document = slot.readHere ? nullptr : slot.document.get();
  mutex_.Unlock();
  return document;
}

bool ReadAhead::StopCheck(std::uint64_t number, const ReadyDocument& document) {
  MutexLock hold(&mutex_);
  if (number == current_) {
    // The run is on this document, or will be next: it sees the view's
    // messages here before the reading goes on.
    const std::uint64_t tick = ++ticksPosted_;
    changed_.SignalAll();
    while (!stopping_ && number == current_ && ticksServed_ < tick) changed_.Wait();
  }
  // Ahead of the run, a document stops growing while the documents read
  // ahead hold more than the budget; once the run is on it, it goes on.
  while (!stopping_ && number != current_ && !abort_.load() &&
         readyBytes_ + document.bytes() > byteBudget_) {
    changed_.Wait();
  }
  return abort_.load() || stopping_;
}

void ReadAhead::Work(WorkerFilters& filters) {
  const platform::CallHelper helper(runThread_);
  DocumentReader reader;
  mutex_.Lock();
  for (;;) {
    while (!stopping_ && !ended_ &&
           (taking_ || nextTaken_ - current_ >= ring_.size() || SlotOf(nextTaken_).reading)) {
      changed_.Wait();
    }
    if (stopping_ || ended_) break;
    const std::uint64_t number = nextTaken_++;
    taking_ = true;
    mutex_.Unlock();
    FoundFile entry;
    const bool got = queue_.Pop(&entry);
    mutex_.Lock();
    taking_ = false;
    if (!got) {
      ended_ = true;
      end_ = number;
      changed_.SignalAll();
      break;
    }
    Slot& slot = SlotOf(number);
    slot.entry = entry;
    slot.taken = true;
    slot.ready = false;
    slot.bytes = 0;
    DocumentFilter* filter =
        entry.kind >= 0 && entry.kind < kFilterNone ? filters[entry.kind].get() : nullptr;
    slot.readHere = filter == nullptr;
    if (filter == nullptr || abort_.load()) {
      // For the run's thread; after an abort the run lets it go unread.
      slot.document->Clear();
      slot.ready = true;
      changed_.SignalAll();
      continue;
    }
    slot.reading = true;
    ReadyDocument& document = *slot.document;
    changed_.SignalAll();
    mutex_.Unlock();

    reader.SetStopCheck([this, number, &document] { return StopCheck(number, document); });
    reader.Read(entry.path, *filter, entry.find.sizeHigh, entry.find.sizeLow, document, true);

    mutex_.Lock();
    slot.reading = false;
    slot.ready = true;
    if (slot.taken) {
      slot.bytes = document.bytes();
      readyBytes_ += slot.bytes;
    }
    changed_.SignalAll();
  }
  --working_;
  changed_.SignalAll();
  mutex_.Unlock();
}

}  // namespace quorvan
