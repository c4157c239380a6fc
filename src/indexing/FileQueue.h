#pragma once
// The thread-safe queue between the enumeration thread (producer) and the
// index run (consumer), with flow control: the producer pauses while more
// than 1000 entries wait and resumes at 800 or fewer.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/DirectorySearch.h"

namespace quorvan {

// One found file, copied by value through the queue.
struct FoundFile {
  platform::FindRecord find;  // as the directory search returned it
  char path[260] = {};        // full Windows path, NUL-terminated
  std::int32_t kind = 0;      // FilterKind 0..3
};

class FileQueue {
 public:
  FileQueue();
  virtual ~FileQueue();
  FileQueue(const FileQueue&) = delete;
  FileQueue& operator=(const FileQueue&) = delete;

  // Appends a copy; blocks the producer for flow control.
  void Push(const FoundFile& entry);
  // Moves the oldest entry out; false when the queue is finished and empty.
  // Blocks while the queue is empty and not finished.
  bool Pop(FoundFile* entry);
  // Marks the queue finished (the producer adds nothing more); wakes the consumer.
  void Finish();
  // Drops every waiting entry.
  void Clear();
  std::int32_t count() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable available_;
  std::deque<FoundFile> entries_;
  bool finished_ = false;
};

}  // namespace quorvan
