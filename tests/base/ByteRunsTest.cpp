#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "base/ByteRuns.h"

namespace quorvan {
namespace {

// A stopping byte at every position of texts long enough for several words
// (and a tail shorter than a word), each run compared with the plain
// byte-by-byte answer. The plain bytes around it include high bytes, which
// must not stop a run whose stops are all below 0x80.
TEST(ByteRunsTest, RunsEndAtTheFirstStoppingByte) {
  const std::string filler = "ab\xE9\x80\xFF Z~!";
  for (const unsigned char stop : {'\r', '\x1A', '<', '&', '\n', '\x01', '\0', '\x1F'}) {
    for (std::size_t length = 0; length <= 27; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += filler[i % filler.size()];
        if (at < length) text[at] = static_cast<char>(stop);
        // A second stopping byte behind the first must not matter.
        if (at + 3 < length) text[at + 3] = '<';
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());

        std::size_t plain = 0;
        while (plain < length && bytes[plain] != '\r' && bytes[plain] != 0x1A) ++plain;
        EXPECT_EQ(RunWithout(bytes, length, '\r', 0x1A), plain) << int{stop} << " at " << at;

        std::size_t markup = 0;
        while (markup < length && bytes[markup] >= 0x20 && bytes[markup] != '<' &&
               bytes[markup] != '&') {
          ++markup;
        }
        EXPECT_EQ(RunWithoutControlOr(bytes, length, '<', '&'), markup)
            << int{stop} << " at " << at << " of " << length;
      }
    }
  }
}

// Every byte value at every position of a printable text: the run ends there
// exactly when the byte is not printable ASCII.
TEST(ByteRunsTest, PrintableAsciiRunEndsAtTheFirstOtherByte) {
  for (int c = 0; c < 256; ++c) {
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text(19, 'q');
      text[at] = static_cast<char>(c);
      const bool printable = c >= 0x20 && c < 0x7F;
      EXPECT_EQ(
          RunOfPrintableAscii(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
          printable ? text.size() : at)
          << c << " at " << at;
    }
  }
}

TEST(ByteRunsTest, BlanksEveryControlByteAndNothingElse) {
  std::string text;
  for (int c = 0; c < 256; ++c) text += static_cast<char>(c);
  text += text.substr(3, 13);  // an odd tail
  std::string expected = text;
  for (char& c : expected) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  BlankControlBytes(text.data(), text.size());
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace quorvan
