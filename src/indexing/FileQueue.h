#pragma once
// The thread-safe queue between the enumeration thread (producer) and the
// index run (consumer), with flow control: the producer pauses while more
// than `pauseAbove` entries wait (1000) and resumes once the consumer has
// brought them down to `resumeAt` or fewer (800), checking at least once per
// `checkInterval` (one second). The limits are parameters so tests can use
// small ones.
//
// A wait listener lets a test see where a thread blocks, instead of sleeping
// and hoping it got there: it is told just before every wait, the producer's
// periodic checks included. The run passes none, and then the queue behaves
// and costs as without it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

#include "base/Mutex.h"
#include "platform/DirectorySearch.h"

namespace quorvan {

// One found file, copied by value through the queue.
struct FoundFile {
  platform::FindRecord find;  // as the directory search returned it
  char path[260] = {};        // full Windows path, NUL-terminated
  std::int32_t kind = 0;      // FilterKind, below kFilterNone
};

class FileQueue {
 public:
  static constexpr std::int32_t kPauseAbove = 1000;
  static constexpr std::int32_t kResumeAt = 800;
  static constexpr std::chrono::milliseconds kCheckInterval{1000};

  // Where a thread is about to block.
  enum class Wait {
    ProducerPaused,  // in Push: more than resumeAt entries wait
    ConsumerIdle,    // in Pop: nothing waits and the queue is not finished
  };
  // Called on the blocking thread with the queue's lock held, with the number
  // of entries waiting then; it must not call back into the queue.
  using WaitListener = std::function<void(Wait, std::int32_t waiting)>;

  explicit FileQueue(std::int32_t pauseAbove = kPauseAbove, std::int32_t resumeAt = kResumeAt,
                     std::chrono::milliseconds checkInterval = kCheckInterval,
                     WaitListener waitListener = {});
  virtual ~FileQueue();
  FileQueue(const FileQueue&) = delete;
  FileQueue& operator=(const FileQueue&) = delete;

  // Appends a copy. When the queue then holds more than pauseAbove entries,
  // blocks the producer until it holds resumeAt or fewer.
  void Push(const FoundFile& entry) EXCLUDES(lock_);
  // Moves the oldest entry out; false when the queue is finished and empty.
  // Blocks while the queue is empty and not finished.
  bool Pop(FoundFile* entry) EXCLUDES(lock_);
  // Marks the queue finished (the producer adds nothing more); wakes the
  // consumer. Every later Pop returns at once.
  void Finish() EXCLUDES(lock_);
  // Drops every waiting entry.
  void Clear() EXCLUDES(lock_);
  std::int32_t count() const EXCLUDES(lock_);
  bool finished() const EXCLUDES(lock_);

 private:
  const std::int32_t pauseAbove_;
  const std::int32_t resumeAt_;
  const std::chrono::milliseconds checkInterval_;
  const WaitListener waitListener_;

  // Thread notes: the limits and the listener are fixed at construction and
  // read by both threads; the entries and the finished mark only under lock_.
  mutable Mutex lock_;
  CondVar available_{&lock_};  // an entry waits, or the queue is finished
  CondVar drained_{&lock_};    // the count fell to resumeAt or fewer
  std::deque<FoundFile> entries_ GUARDED_BY(lock_);
  bool finished_ GUARDED_BY(lock_) = false;
};

}  // namespace quorvan
