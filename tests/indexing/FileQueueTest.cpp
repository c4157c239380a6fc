#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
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

// Waits up to two seconds for `condition`.
template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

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
  FileQueue queue;
  std::atomic<int> popped{0};
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    FoundFile out;
    while (queue.Pop(&out)) ++popped;
    done = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(popped.load(), 0);
  queue.Push(Entry(1));
  EXPECT_TRUE(Eventually([&] { return popped.load() == 1; }));
  EXPECT_FALSE(done.load());
  queue.Finish();
  EXPECT_TRUE(Eventually([&] { return done.load(); }));
  consumer.join();
  EXPECT_EQ(popped.load(), 1);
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
  FileQueue queue(/*pauseAbove=*/5, /*resumeAt=*/3, /*checkInterval=*/10ms);
  std::atomic<int> pushed{0};
  std::thread producer([&] {
    for (int i = 0; i < 40; ++i) {
      queue.Push(Entry(i));
      ++pushed;
    }
    queue.Finish();
  });
  ASSERT_TRUE(Eventually([&] { return queue.count() == 6; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(queue.count(), 6);  // paused, not creeping on
  EXPECT_EQ(pushed.load(), 5);  // the sixth Push has not returned

  FoundFile out;
  ASSERT_TRUE(queue.Pop(&out));
  ASSERT_TRUE(queue.Pop(&out));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(queue.count(), 4);  // above the resume level: still paused
  ASSERT_TRUE(queue.Pop(&out));
  EXPECT_TRUE(Eventually([&] { return pushed.load() > 6; }));

  int next = 3;
  int most = 0;
  while (queue.Pop(&out)) {
    EXPECT_EQ(std::string(out.path), Entry(next).path);
    ++next;
    most = std::max(most, queue.count());
    std::this_thread::sleep_for(1ms);
  }
  producer.join();
  EXPECT_EQ(next, 40);
  EXPECT_LE(most, 6);
}

}  // namespace
}  // namespace quorvan
