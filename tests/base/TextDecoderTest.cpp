/*
 * Checks TextDecoder over the shared Unicode text cases, decoding each one whole, split at every
 * single offset and fed one byte at a time, and expects the same text every way. It also checks
 * that a byte-order mark alone decides the encoding and that Finish resets the decoder so the next
 * text is detected afresh.
 */
#include "base/TextDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/UnicodeTextCases.h"

namespace quorvan {
namespace {

// Decodes `bytes` fed in the chunks that end at `cuts` (ascending offsets).
std::string DecodeInChunks(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  TextDecoder decoder;
  std::string text;
  std::size_t from = 0;
  std::vector<std::size_t> ends = cuts;
  ends.push_back(bytes.size());
  for (const std::size_t end : ends) {
    // Room for the chunk plus kMostHeld, since bytes held back from an earlier chunk may come out
    // with this one.
    std::string out(end - from + TextDecoder::kMostHeld, '\0');
    const std::size_t n = decoder.Decode(
        reinterpret_cast<const unsigned char*>(bytes.data()) + from, end - from, out.data());
    EXPECT_LE(n, out.size());
    text.append(out.data(), n);
    from = end;
  }
  // Finish gives out at most kMostHeld bytes still held, such as the start of a character cut off
  // by the last chunk.
  char tail[TextDecoder::kMostHeld];
  text.append(tail, decoder.Finish(tail));
  return text;
}

// The shared cases, with the controls that the decoder leaves to the text
// mode translation after it.
std::vector<test::UnicodeTextCase> Cases() {
  std::vector<test::UnicodeTextCase> cases = test::UnicodeTextCases();
  // Carriage return, line feed and 0x1A come out unchanged, in UTF-16 too.
  cases.push_back({"ASCII controls", "Le cafe\r\n\x1A", "Le cafe\r\n\x1A"});
  cases.push_back({"UTF-16 controls", std::string("\xFF\xFE\r\0\n\0\x1A\0", 8), "\r\n\x1A"});
  return cases;
}

TEST(TextDecoderTest, DecodesEachCaseWhole) {
  for (const test::UnicodeTextCase& c : Cases()) {
    EXPECT_EQ(DecodeInChunks(c.bytes, {}), c.text) << c.what;
  }
}

TEST(TextDecoderTest, ChunkBoundariesDoNotChangeTheText) {
  for (const test::UnicodeTextCase& c : Cases()) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      EXPECT_EQ(DecodeInChunks(c.bytes, {cut}), c.text) << c.what << ", cut at " << cut;
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(DecodeInChunks(c.bytes, everyByte), c.text) << c.what << ", byte by byte";
  }
}

TEST(TextDecoderTest, MarksNameTheEncodingAndFinishStartsOver) {
  TextDecoder decoder;
  char out[16];
  // The two-byte mark yields no text but fixes big-endian UTF-16.
  EXPECT_EQ(decoder.Decode(reinterpret_cast<const unsigned char*>("\xFE\xFF"), 2, out), 0u);
  EXPECT_EQ(decoder.encoding(), TextDecoder::Encoding::kUtf16BigEndian);
  EXPECT_EQ(decoder.Finish(out), 0u);
  EXPECT_EQ(decoder.encoding(), TextDecoder::Encoding::kUndecided);
  // The next text is decided afresh: UTF-8 without a mark.
  ASSERT_EQ(decoder.Decode(reinterpret_cast<const unsigned char*>("\xC3\xA9"), 2, out), 1u);
  // The two UTF-8 bytes come out as the one byte 0xE9.
  EXPECT_EQ(out[0], '\xE9');
  EXPECT_EQ(decoder.encoding(), TextDecoder::Encoding::kUtf8);
}

}  // namespace
}  // namespace quorvan
