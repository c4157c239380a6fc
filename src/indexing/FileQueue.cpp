/*
 * Implements the flow-controlled queue with one lock and two condition variables: Push appends and
 * signals available_, and once above pauseAbove waits on drained_ until resumeAt or fewer remain;
 * Pop waits on available_ and signals drained_ as the count falls. Finish and Clear wake the
 * waiting side.
 */
#include "indexing/FileQueue.h"

#include <utility>

namespace quorvan {

FileQueue::FileQueue(std::int32_t pauseAbove, std::int32_t resumeAt,
                     std::chrono::milliseconds checkInterval, WaitListener waitListener)
    : pauseAbove_(pauseAbove),
      resumeAt_(resumeAt),
      checkInterval_(checkInterval),
      waitListener_(std::move(waitListener)) {}

FileQueue::~FileQueue() = default;

void FileQueue::Push(const FoundFile& entry) {
  MutexLock hold(&lock_);
  entries_.push_back(entry);
  available_.Signal();
  // With 1000 and 800, the push that makes 1001 entries pauses until Pop brings them to 800.
  if (static_cast<std::int32_t>(entries_.size()) <= pauseAbove_) return;
  // Flow control: the consumer wakes us when it brings the queue down to the
  // resume level; the periodic check is the fallback the limits promise.
  while (static_cast<std::int32_t>(entries_.size()) > resumeAt_) {
    if (waitListener_) {
      waitListener_(Wait::ProducerPaused, static_cast<std::int32_t>(entries_.size()));
    }
    // A timeout also ends the wait, so the count is rechecked and the listener told again.
    drained_.WaitFor(checkInterval_);
  }
}

bool FileQueue::Pop(FoundFile* entry) {
  MutexLock hold(&lock_);
  while (!finished_ && entries_.empty()) {
    if (waitListener_) waitListener_(Wait::ConsumerIdle, 0);
    available_.Wait();
  }
  // Only when finished: entries pushed before Finish are still handed out.
  if (entries_.empty()) return false;
  *entry = std::move(entries_.front());
  entries_.pop_front();
  if (static_cast<std::int32_t>(entries_.size()) <= resumeAt_) drained_.SignalAll();
  return true;
}

void FileQueue::Finish() {
  MutexLock hold(&lock_);
  finished_ = true;
  available_.SignalAll();
}

void FileQueue::Clear() {
  MutexLock hold(&lock_);
  entries_.clear();
  // The count is now zero, so a paused producer can resume.
  drained_.SignalAll();
}

std::int32_t FileQueue::count() const {
  MutexLock hold(&lock_);
  return static_cast<std::int32_t>(entries_.size());
}

bool FileQueue::finished() const {
  MutexLock hold(&lock_);
  return finished_;
}

}  // namespace quorvan
