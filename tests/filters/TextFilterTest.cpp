#include <gtest/gtest.h>

#include <string>

#include "common/TestEnv.h"
#include "filters/DeliveredText.h"
#include "filters/TextFilter.h"

namespace quorvan {
namespace {

class TextFilterTest : public ::testing::Test {
 protected:
  // Opens `bytes` as a text file; returns Open's result and, when 0, the text.
  std::int32_t OpenText(const std::string& bytes, std::string* text, std::int32_t chunk = 8192) {
    env_.WriteFile("doc.txt", bytes);
    std::int32_t r =
        filter_.Open(env_.Path("doc.txt").c_str(), 0, static_cast<std::uint32_t>(bytes.size()));
    if (r == 0) {
      *text = test::DeliveredText(filter_, chunk);
      filter_.Close();
    }
    return r;
  }

  test::TestEnv env_;
  TextFilter filter_;
};

TEST_F(TextFilterTest, ByteOrderMarksSkipTheDocument) {
  std::string text;
  EXPECT_EQ(OpenText("\xEF\xBB\xBFhello", &text), 1);
  EXPECT_EQ(OpenText("\xFF\xFEh\0", &text), 1);
  EXPECT_EQ(OpenText("\xFE\xFF\0h", &text), 1);
  EXPECT_EQ(OpenText("\xFF\xFE", &text), 1);
  ASSERT_EQ(OpenText("\xEF\xBB"
                     "A rest",
                     &text),
            0);
  EXPECT_EQ(text,
            "\xEF\xBB"
            "A rest");
  ASSERT_EQ(OpenText("\xFE", &text), 0);
  EXPECT_EQ(text, "\xFE");
}

TEST_F(TextFilterTest, DeliversTextModeBytesWithControlsAsBlanks) {
  struct Case {
    std::string file, text;
  };
  const Case cases[] = {
      {"a\r\nb\tc", "a b c"},
      {"a\rb\n\nc\r", "a b  c "},
      {"a\r\r\nb", "a  b"},
      {"before\x1A"
       "after",
       "before"},
      {"\x1A", ""},
      {"caf\xE9 \x80\xFF", "caf\xE9 \x80\xFF"},
      {std::string("a\0b\x01\x1F", 5), "a b  "},
      {"", ""},
  };
  for (const Case& c : cases) {
    for (std::int32_t chunk : {8192, 1, 2}) {
      std::string text;
      ASSERT_EQ(OpenText(c.file, &text, chunk), 0);
      EXPECT_EQ(text, c.text) << "file: " << c.file << " chunk " << chunk;
    }
  }
}

TEST_F(TextFilterTest, LineEndSplitAcrossTheFilesReadBlocks) {
  // CR as the last byte of one block of the file, LF as the first of the next.
  for (std::size_t crAt : {8190u, 8191u, 8192u, 16383u}) {
    std::string file(crAt, 'x');
    file += "\r\ny";
    std::string text;
    ASSERT_EQ(OpenText(file, &text), 0);
    EXPECT_EQ(text, std::string(crAt, 'x') + " y") << crAt;
  }
}

TEST_F(TextFilterTest, MissingFileAndReadsWithoutDocument) {
  EXPECT_EQ(filter_.Open(env_.Path("missing.txt").c_str(), 0, 0), 1);
  EXPECT_EQ(filter_.readProblem(), "text reader: the file cannot be opened");
  char buffer[4];
  EXPECT_EQ(filter_.Read(buffer, 4), 0);
  filter_.Close();  // harmless when nothing is open
}

}  // namespace
}  // namespace quorvan
