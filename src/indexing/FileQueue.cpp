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
  std::unique_lock<std::mutex> hold(lock_);
  entries_.push_back(entry);
  available_.notify_one();
  if (static_cast<std::int32_t>(entries_.size()) <= pauseAbove_) return;
  // Flow control: the consumer wakes us when it brings the queue down to the
  // resume level; the periodic check is the fallback the limits promise.
  while (static_cast<std::int32_t>(entries_.size()) > resumeAt_) {
    if (waitListener_) {
      waitListener_(Wait::ProducerPaused, static_cast<std::int32_t>(entries_.size()));
    }
    drained_.wait_for(hold, checkInterval_);
  }
}

bool FileQueue::Pop(FoundFile* entry) {
  std::unique_lock<std::mutex> hold(lock_);
  while (!finished_ && entries_.empty()) {
    if (waitListener_) waitListener_(Wait::ConsumerIdle, 0);
    available_.wait(hold);
  }
  if (entries_.empty()) return false;
  *entry = std::move(entries_.front());
  entries_.pop_front();
  if (static_cast<std::int32_t>(entries_.size()) <= resumeAt_) drained_.notify_all();
  return true;
}

void FileQueue::Finish() {
  std::lock_guard<std::mutex> hold(lock_);
  finished_ = true;
  available_.notify_all();
}

void FileQueue::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  entries_.clear();
  drained_.notify_all();
}

std::int32_t FileQueue::count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<std::int32_t>(entries_.size());
}

bool FileQueue::finished() const {
  std::lock_guard<std::mutex> hold(lock_);
  return finished_;
}

}  // namespace quorvan
