// The bottom layer's text helpers: ASCII folding, the key list, UTF-8 decoding.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Ascii.h"
#include "base/KeyList.h"
#include "base/Utf8.h"

namespace quorvan {
namespace {

TEST(Ascii, FoldsOnlyAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    int sign;  // of CompareAsciiNoCase(a, b)
  } const cases[] = {
      {"TXT", "txt", 0},    {"Html", "htm", 1}, {"htm", "HTML", -1},
      {"\xC4", "\xE4", -1},                                      // Windows-1252 letters do not fold
      {"a", "\xC4", -1},                                         // bytes compare unsigned
      {"@", "`", -1},       {"", "", 0},        {"[", "a", -1},  // '[' is not a letter
  };
  for (const Case& c : cases) {
    const int got = CompareAsciiNoCase(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(EqualAsciiNoCase(c.a, c.b), c.sign == 0) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(FoldAscii('Z'), 'z');
  EXPECT_EQ(FoldAscii('\xC0'), '\xC0');
}

TEST(KeyList, SplitsAtNulsAndStopsAtEmptyName) {
  EXPECT_EQ(SplitKeyList(std::string("txt\0htm\0", 8)), (std::vector<std::string>{"txt", "htm"}));
  EXPECT_EQ(SplitKeyList(std::string("txt\0htm", 7)), (std::vector<std::string>{"txt", "htm"}));
  EXPECT_EQ(SplitKeyList(std::string("a\0\0b\0", 5)), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(SplitKeyList(std::string()).empty());
  EXPECT_TRUE(SplitKeyList(std::string("\0x\0", 3)).empty());
}

TEST(Utf8, DecodesStrictly) {
  struct Case {
    const char* text;
    std::size_t length;
    char32_t code;
  } const cases[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xC0\xAF", 0, 0},          // overlong two bytes
      {"\xE0\x80\xAF", 0, 0},      // overlong three bytes
      {"\xED\xA0\x80", 0, 0},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\x80", 0, 0},              // continuation byte
      {"\xE2\x82", 0, 0},          // cut short
      {"\xE2\x41\xAC", 0, 0},      // not a continuation
  };
  for (const Case& c : cases) {
    char32_t code = 0;
    EXPECT_EQ(DecodeUtf8(c.text, 0, &code), c.length) << c.text;
    if (c.length != 0) {
      EXPECT_EQ(code, c.code) << c.text;
    }
    EXPECT_EQ(IsValidUtf8(c.text), c.length != 0) << c.text;
  }
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_FALSE(IsValidUtf8("ok\xFF"));
}

}  // namespace
}  // namespace quorvan
