/*
 * Holds one shared table of decoding cases. Each case pairs the raw bytes of a document with the
 * Windows-1252 text expected from them, so the tests of the decoder and of the text filter walk
 * the same list and cannot drift apart. The cases cover UTF-8 with and without a leading mark,
 * malformed UTF-8, plain Windows-1252, and UTF-16 in both byte orders, with whole and broken
 * surrogate pairs. As the expected texts show, most malformed sequences come back byte for byte, a
 * character with no code-page byte becomes a single space, and a mark on its own yields nothing.
 */
#pragma once
// Documents in Unicode (and in Windows-1252) and the Windows-1252 text the
// catalog reads from them: the cases that the decoder and the text filter
// are both held to. No case holds a control character or a '<' or '&', so
// the filters deliver each text as it stands here.

#include <string>
#include <vector>

namespace quorvan::test {

// what names the case in test traces, bytes is the document as stored, and text is the catalog
// text expected from it.
struct UnicodeTextCase {
  const char* what;
  std::string bytes;
  std::string text;
};

// Returns a reference to one function-local static, so callers share a single vector and no copy
// is made per call.
inline const std::vector<UnicodeTextCase>& UnicodeTextCases() {
  // The vector is built on the first call, and C++11 makes that initialisation thread-safe.
  // Literals are split because a hex escape takes every hex digit that follows it, so a following
  // 'b' or '7' would otherwise join the escape. The UTF-16 cases pass an explicit length because
  // they hold NUL bytes, and the std::string constructor from a bare char pointer stops at the
  // first one.
  static const std::vector<UnicodeTextCase> cases = {
      {"empty", "", ""},
      {"2 bytes", "caf\xC3\xA9 na\xC3\xAFve", "caf\xE9 na\xEFve"},
      {"3 bytes in the code page", "5\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D", "5\x80 \x93q\x94"},
      {"3 bytes the code page lacks",
       "a\xE4\xB8\xAD"
       "b",
       "a b"},
      {"4 bytes",
       "a\xF0\x9F\x98\x80"
       "b",
       "a b"},
      {"no-break space",
       "Chapter\xC2\xA0"
       "73",
       "Chapter 73"},
      {"overlong 2", "\xC0\xAF\xC1\xBF", "\xC0\xAF\xC1\xBF"},
      {"overlong 3", "\xE0\x80\xAF", "\xE0\x80\xAF"},
      {"overlong 4", "\xF0\x80\x80\xAF", "\xF0\x80\x80\xAF"},
      {"surrogate",
       "\xED\xA0\x80"
       "x",
       "\xED\xA0\x80"
       "x"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"lead F5", "\xF5\x80\x80\x80", "\xF5\x80\x80\x80"},
      {"stray continuation",
       "\x80\xBF"
       "a",
       "\x80\xBF"
       "a"},
      {"Windows-1252 text",
       "caf\xE9 \xFC"
       "ber na\xEFve \x80",
       "caf\xE9 \xFC"
       "ber na\xEFve \x80"},
      {"cut by the end", "ab\xE2\x82", "ab\xE2\x82"},
      {"cut 4 by the end", "ab\xF0\x9F\x98", "ab\xF0\x9F\x98"},
      {"cut by a letter",
       "\xE2\x82"
       "A\xC3",
       "\xE2\x82"
       "A\xC3"},
      {"lead after lead", "\xC3\xC3\xA9", "\xC3\xE9"},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9",
       "caf\xE9"},
      {"UTF-8 mark only", "\xEF\xBB\xBF", ""},
      {"mark in the middle",
       "a\xEF\xBB\xBF"
       "b",
       "a b"},
      {"half a UTF-8 mark",
       "\xEF\xBB"
       "A",
       "\xEF\xBB"
       "A"},
      {"half a mark at the end", "\xEF\xBB", "\xEF\xBB"},
      {"FF alone", "\xFF", "\xFF"},
      {"FE then letters",
       "\xFE"
       "ab",
       "\xFE"
       "ab"},
      {"UTF-16LE",
       std::string("\xFF\xFE"
                   "c\0a\0f\0\xE9\0 \0\xAC\x20",
                   14),
       "caf\xE9 \x80"},
      {"UTF-16BE", std::string("\xFE\xFF\0c\0a\0f\0\xE9", 10), "caf\xE9"},
      {"UTF-16LE pair",
       std::string("\xFF\xFE"
                   "a\0\x3D\xD8\x00\xDE"
                   "b\0",
                   10),
       "a b"},
      {"UTF-16BE pair", std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00\0b", 10), "a b"},
      {"UTF-16 lone high",
       std::string("\xFF\xFE\x3D\xD8"
                   "a\0",
                   6),
       " a"},
      {"UTF-16 high, high, low", std::string("\xFF\xFE\x3D\xD8\x3D\xD8\x00\xDE", 8), "  "},
      {"UTF-16 lone low",
       std::string("\xFF\xFE\x00\xDE"
                   "a\0",
                   6),
       " a"},
      {"UTF-16 high at the end",
       std::string("\xFF\xFE"
                   "a\0\x3D\xD8",
                   6),
       "a "},
      {"UTF-16 odd byte at the end",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "a "},
      {"UTF-16 no-break space and CJK",
       std::string("\xFF\xFE"
                   "a\0\xA0\0b\0\x2D\x4E",
                   10),
       "a b "},
      {"UTF-16 mark only", "\xFF\xFE", ""},
  };
  return cases;
}

}  // namespace quorvan::test
