#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "indexing/FileQueue.h"

namespace quorvan {
namespace {

using namespace std::chrono_literals;

FoundFile Entry(int n) {
  FoundFile f;
  std::snprintf(f.path, sizeof f.path, "Q:\\file%d.txt", n);
  f.kind = n % 4;
  f.find.sizeLow = static_cast<std::uint32_t>(n);
  return f;
}

// What the queue's wait listener and the test's producer report, for the
// test to wait on instead of sleeping: every wait tells where a thread is.
struct Seen {
  int pauses = 0;         // waits of the producer in Push
  int lastPaused = 0;     // the entries waiting at the latest of them
  int mostPaused = 0;     // ... and at the fullest
  int pausedInPush = -1;  // `pushed` at the latest pause: equal while that Push lasts
  int idles = 0;          // waits of the consumer in Pop
  int poppedAtIdle = -1;  // `popped` at the latest of them
  int pushed = 0;         // Push calls returned
  int popped = 0;         // Pop calls that returned an entry
  bool producerDone = false;
};

class QueueWatch {
 public:
  // Runs on the queue's threads with the queue's lock held: it touches only
  // the watch.
  FileQueue::WaitListener Listener() {
    return [this](FileQueue::Wait wait, std::int32_t waiting) {
      Update([&](Seen& s) {
        if (wait == FileQueue::Wait::ProducerPaused) {
          ++s.pauses;
          s.lastPaused = waiting;
          s.mostPaused = std::max(s.mostPaused, static_cast<int>(waiting));
          s.pausedInPush = s.pushed;
        } else {
          ++s.idles;
          s.poppedAtIdle = s.popped;
        }
      });
    };
  }
  void Pushed() {
    Update([](Seen& s) { ++s.pushed; });
  }
  void Popped() {
    Update([](Seen& s) { ++s.popped; });
  }
  void ProducerDone() {
    Update([](Seen& s) { s.producerDone = true; });
  }

  // True once `reached(seen)` holds; false after a minute without it (a hang).
  template <typename F>
  bool WaitUntil(F reached) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return reached(seen_); });
  }
  Seen Now() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  template <typename F>
  void Update(F change) {
    std::lock_guard lock(mutex_);
    change(seen_);
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  Seen seen_;
};

TEST(FileQueueTest, DeliversInArrivalOrderThenEndsAfterFinish) {
  FileQueue queue;
  for (int i = 0; i < 3; ++i) queue.Push(Entry(i));
  queue.Finish();
  FoundFile out;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(queue.Pop(&out));
    EXPECT_EQ(std::string(out.path), Entry(i).path);
    EXPECT_EQ(out.kind, i % 4);
    EXPECT_EQ(out.find.sizeLow, static_cast<std::uint32_t>(i));
  }
  EXPECT_FALSE(queue.Pop(&out));
  EXPECT_FALSE(queue.Pop(&out));  // finished for good: returns at once
}

TEST(FileQueueTest, PopWaitsForAnEntryOrTheFinish) {
  QueueWatch watch;
  FileQueue queue(FileQueue::kPauseAbove, FileQueue::kResumeAt, FileQueue::kCheckInterval,
                  watch.Listener());
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    FoundFile out;
    while (queue.Pop(&out)) watch.Popped();
    done = true;
  });
  // The consumer waits inside Pop on the empty queue: it has not come back.
  ASSERT_TRUE(watch.WaitUntil([](const Seen& s) { return s.idles >= 1; }));
  EXPECT_EQ(watch.Now().popped, 0);
  EXPECT_FALSE(done.load());
  // It takes the entry, then waits again for the next one or the finish.
  queue.Push(Entry(1));
  ASSERT_TRUE(watch.WaitUntil([](const Seen& s) { return s.poppedAtIdle == 1; }));
  EXPECT_FALSE(done.load());
  queue.Finish();
  consumer.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(watch.Now().popped, 1);
}

TEST(FileQueueTest, ClearDropsWaitingEntriesButNotTheFinish) {
  FileQueue queue;
  for (int i = 0; i < 5; ++i) queue.Push(Entry(i));
  queue.Clear();
  EXPECT_EQ(queue.count(), 0);
  queue.Push(Entry(7));
  FoundFile out;
  ASSERT_TRUE(queue.Pop(&out));
  EXPECT_EQ(std::string(out.path), Entry(7).path);
  queue.Finish();
  queue.Clear();
  EXPECT_FALSE(queue.Pop(&out));
}

// A producer far ahead of a slow consumer: it stops once more than the limit
// waits, stays stopped until the queue is down to the resume level, and the
// queue never holds more than the limit plus the one entry that tripped it.
TEST(FileQueueTest, ProducerPausesAboveTheLimitAndResumesAtTheLowMark) {
  QueueWatch watch;
  FileQueue queue(/*pauseAbove=*/5, /*resumeAt=*/3, /*checkInterval=*/10ms, watch.Listener());
  std::thread producer([&] {
    for (int i = 0; i < 40; ++i) {
      queue.Push(Entry(i));
      watch.Pushed();
    }
    queue.Finish();
    watch.ProducerDone();
  });
  // The sixth Push pauses with six entries waiting, and its periodic checks
  // find the same six and pause again: it is not creeping on.
  ASSERT_TRUE(watch.WaitUntil([](const Seen& s) { return s.pauses >= 3; }));
  Seen seen = watch.Now();
  EXPECT_EQ(seen.pushed, 5);  // the sixth Push has not returned
  EXPECT_EQ(seen.mostPaused, 6);
  EXPECT_EQ(seen.lastPaused, 6);
  EXPECT_EQ(queue.count(), 6);

  FoundFile out;
  ASSERT_TRUE(queue.Pop(&out));
  ASSERT_TRUE(queue.Pop(&out));
  // Four wait, above the resume level: its next check pauses again.
  ASSERT_TRUE(watch.WaitUntil([](const Seen& s) { return s.lastPaused == 4; }));
  EXPECT_EQ(watch.Now().pushed, 5);
  EXPECT_EQ(queue.count(), 4);
  ASSERT_TRUE(queue.Pop(&out));  // down to three: it goes on
  ASSERT_TRUE(watch.WaitUntil([](const Seen& s) { return s.pushed > 5; }));

  // From here on the consumer takes entries only while the producer is
  // paused or done, so that it runs as far ahead as the queue lets it at
  // every turn.
  int next = 3;
  for (;;) {
    ASSERT_TRUE(watch.WaitUntil(
        [](const Seen& s) { return s.producerDone || s.pausedInPush == s.pushed; }));
    if (!queue.Pop(&out)) break;
    EXPECT_EQ(std::string(out.path), Entry(next).path);
    ++next;
  }
  producer.join();
  EXPECT_EQ(next, 40);
  EXPECT_EQ(watch.Now().mostPaused, 6);  // at every pause, the resumed ones too
}

}  // namespace
}  // namespace quorvan
