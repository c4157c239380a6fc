// Windows-1252 to and from UTF-8.

#include <gtest/gtest.h>

#include <string>

#include "base/Windows1252.h"

namespace quorvan {
namespace {

TEST(Windows1252, Windows1252ToUtf8) {
  EXPECT_EQ(Windows1252ToUtf8("plain"), "plain");
  EXPECT_EQ(Windows1252ToUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(Windows1252ToUtf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(Windows1252ToUtf8("\x81"), "\xC2\x81");
  EXPECT_EQ(Windows1252ToUtf8("\x9F\xFF"), "\xC5\xB8\xC3\xBF");
}

TEST(Windows1252, Utf8ToWindows1252) {
  struct Case {
    const char* utf8;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xC2\x81", "caf\xE9 \x80 \x81"},
      {"\xE4\xB8\xAD", "?"},              // no byte for it
      {"\xF0\x9F\x98\x80", "??"},         // beyond U+FFFF: two UTF-16 units
      {"a\xC3", "a?"},                    // cut short
      {"\xC0\xAF\xE0\x80\xAF", "?????"},  // overlong forms
      {"\xED\xA0\x80x", "???x"},          // an encoded surrogate
      {"\x80x", "?x"},                    // a lone continuation byte
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.expected) << c.utf8;
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
}

TEST(Windows1252, AccentsComeOffLettersOnly) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"caf\xE9", "cafe"},
      {"Z\xFCrich", "Zurich"},
      {"\xC0\xC1\xC2\xC3\xC4\xC5\xC7\xC8\xCB\xCC\xCF\xD1\xD2\xD6\xD8\xD9\xDC\xDD",
       "AAAAAACEEIINOOOUUY"},
      {"\xE0\xE5\xE7\xE8\xEB\xEC\xEF\xF1\xF2\xF6\xF8\xF9\xFC\xFD\xFF", "aaceeiinooouuyy"},
      {"\x8A\x9A\x8E\x9E\x9F", "SsZzY"},
      {"\xC6\xE6\x8C\x9C\xDF", "AEaeOEoess"},  // ligatures and sharp s spelt out
      // Letters of their own and symbols stay: eth, thorn, times, divide, micro, euro.
      {"\xD0\xF0\xDE\xFE\xD7\xF7\xB5\x80", "\xD0\xF0\xDE\xFE\xD7\xF7\xB5\x80"},
      {"plain ASCII 0-9", "plain ASCII 0-9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutAccents(c.text), c.expected) << c.text;
    EXPECT_EQ(HasAccents(c.text), std::string(c.text) != c.expected) << c.text;
  }
}

}  // namespace
}  // namespace quorvan
