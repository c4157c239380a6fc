#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/Clock.h"
#include "platform/TextCodec.h"

namespace quorvan::platform {
namespace {

TEST(Clock, FileTimeIsUtcSince1601) {
  const std::uint64_t before = static_cast<std::uint64_t>(std::time(nullptr));
  const std::uint64_t now = CurrentFileTime();
  const std::uint64_t after = static_cast<std::uint64_t>(std::time(nullptr));
  const std::uint64_t seconds = now / 10000000ull - 11644473600ull;
  // time() may read a coarse clock that lags the precise one by a tick, so
  // the file time may already be in the second after `after`.
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after + 1);
}

// The tick count advances at least by a sleep's length and at most by the
// time the steady clock saw around it (one tick of slack each way: the
// system's count may move in steps of 10 to 16 ms). Both bounds hold however
// long the sleep really takes on a busy machine.
TEST(Clock, TickCountAdvancesInMilliseconds) {
  using std::chrono::steady_clock;
  const steady_clock::time_point before = steady_clock::now();
  const std::uint32_t start = TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::uint32_t elapsed = TickCount() - start;  // modulo 2^32 like the system's
  const auto around = std::chrono::ceil<std::chrono::milliseconds>(steady_clock::now() - before);
  EXPECT_GE(elapsed, 50u - 16u);
  EXPECT_LE(elapsed, static_cast<std::uint64_t>(around.count()) + 16u);
}

TEST(TextCodec, AnsiToWideUsesWindows1252) {
  const std::string bytes = "A\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xE9\xFF";
  const std::u16string expected = {u'A',   0x20AC, 0x0081, 0x008D, 0x008F, 0x0090,
                                   0x009D, 0x0178, 0x00A0, 0x00E9, 0x00FF};
  EXPECT_EQ(AnsiToWide(bytes), expected);
  EXPECT_EQ(AnsiToWide(""), u"");
}

TEST(TextCodec, WideToAnsiRoundTripsAndMarksTheRest) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
  EXPECT_EQ(WideToAnsi(u"a\u0100b\u4E2Dc"), "a?b?c");
  EXPECT_EQ(WideToAnsi(u"x\U0001F600y"), "x??y");  // one mark per UTF-16 unit
}

}  // namespace
}  // namespace quorvan::platform
