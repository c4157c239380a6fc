#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "common/UnicodeTextCases.h"
#include "filters/DeliveredText.h"
#include "filters/TextFilter.h"

namespace quorvan {
namespace {

class TextFilterTest : public ::testing::Test {
 protected:
  // Opens `bytes` as a text file; returns Open's result and, when 0, the text.
  std::int32_t OpenText(const std::string& bytes, std::string* text, std::int32_t chunk = 8192) {
    return OpenText(filter_, bytes, text, chunk);
  }
  std::int32_t OpenText(TextFilter& filter, const std::string& bytes, std::string* text,
                        std::int32_t chunk = 8192) {
    env_.WriteFile("doc.txt", bytes);
    std::int32_t r =
        filter.Open(env_.Path("doc.txt").c_str(), 0, static_cast<std::uint32_t>(bytes.size()));
    if (r == 0) {
      *text = test::DeliveredText(filter, chunk);
      filter.Close();
    }
    return r;
  }

  test::TestEnv env_;
  TextFilter filter_;
};

TEST_F(TextFilterTest, ByteOrderMarksSkipTheDocumentWhenBytesAreRead) {
  env_.SetSetting("index", "UnicodeText", "0");  // the default on Windows
  TextFilter bytes;
  std::string text;
  EXPECT_EQ(OpenText(bytes, "\xEF\xBB\xBFhello", &text), 1);
  EXPECT_EQ(bytes.lastOpenFailure(), OpenFailure::ByteOrderMark);
  EXPECT_EQ(OpenText(bytes, "\xFF\xFEh\0", &text), 1);
  EXPECT_EQ(OpenText(bytes, "\xFE\xFF\0h", &text), 1);
  EXPECT_EQ(OpenText(bytes, "\xFF\xFE", &text), 1);
  ASSERT_EQ(OpenText(bytes,
                     "\xEF\xBB"
                     "A rest",
                     &text),
            0);
  EXPECT_EQ(text,
            "\xEF\xBB"
            "A rest");
  ASSERT_EQ(OpenText(bytes, "\xFE", &text), 0);
  EXPECT_EQ(text, "\xFE");
  // UTF-8 is delivered as its bytes.
  ASSERT_EQ(OpenText(bytes, "caf\xC3\xA9", &text), 0);
  EXPECT_EQ(text, "caf\xC3\xA9");
}

// Unicode text through the filter: the setting's value 1 (the default on
// POSIX) reads UTF-8, and UTF-8 or UTF-16 after their mark, into Windows-1252.
TEST_F(TextFilterTest, ReadsUnicodeTextIntoWindows1252) {
  env_.SetSetting("index", "UnicodeText", "1");
  TextFilter unicode;
  std::vector<test::UnicodeTextCase> cases = test::UnicodeTextCases();
  // Text mode applies to the decoded characters: a line end, a tab and
  // U+001A of UTF-16 count, a unit holding the byte 1A (U+041A) does not; a
  // CR cuts a UTF-8 sequence.
  const test::UnicodeTextCase textMode[] = {
      {"cut by a line end", "caf\xC3\r\n\xA9", "caf\xC3 \xA9"},
      {"UTF-16LE line end",
       std::string("\xFF\xFE"
                   "c\0\r\0\n\0x\0",
                   10),
       "c x"},
      {"UTF-16BE tab", std::string("\xFE\xFF\0c\0\t\0x", 8), "c x"},
      {"UTF-16 end of text",
       std::string("\xFF\xFE"
                   "a\0\x1A\x04"
                   "b\0\x1A\0"
                   "c\0",
                   12),
       "a b"},
  };
  cases.insert(cases.end(), std::begin(textMode), std::end(textMode));
  for (const test::UnicodeTextCase& c : cases) {
    for (std::int32_t chunk : {8192, 1, 2}) {
      std::string text;
      ASSERT_EQ(OpenText(unicode, c.bytes, &text, chunk), 0) << c.what;
      EXPECT_EQ(text, c.text) << c.what << ", chunk " << chunk;
    }
  }
}

TEST_F(TextFilterTest, SequenceSplitAcrossTheFilesReadBlocksIsDecodedWhole) {
  env_.SetSetting("index", "UnicodeText", "1");
  TextFilter unicode;
  // The file is read in blocks of 8192 bytes: each sequence is cut there
  // after each of its bytes.
  for (const std::string sequence : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    for (std::size_t before = 1; before < sequence.size(); ++before) {
      std::string text;
      ASSERT_EQ(OpenText(unicode, std::string(8192 - before, 'x') + sequence + "y", &text), 0);
      EXPECT_EQ(text.substr(8192 - before), sequence.size() == 2   ? "\xE9y"
                                            : sequence.size() == 3 ? "\x80y"
                                                                   : " y")
          << sequence.size() << " bytes, " << before << " in the first block";
    }
  }
  // A UTF-16 surrogate pair cut between its units.
  std::string file = "\xFF\xFE";
  for (int i = 0; i < 4094; ++i) file += std::string("x\0", 2);
  file += std::string("\x3D\xD8\x00\xDEy\0", 6);
  ASSERT_EQ(file.substr(8190, 2), "\x3D\xD8");
  std::string text;
  ASSERT_EQ(OpenText(unicode, file, &text), 0);
  EXPECT_EQ(text, std::string(4094, 'x') + " y");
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
