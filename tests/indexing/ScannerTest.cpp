#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/TestEnv.h"
#include "indexing/ChunkFilter.h"
#include "indexing/WordScanner.h"
#include "store/Dictionary.h"

namespace quorvan {
namespace {

using Tokens = std::vector<std::pair<std::uint32_t, std::string>>;

class ScannerTest : public ::testing::Test {
 protected:
  // Scans one document made of `chunks` and returns its tokens. The document
  // is scanned twice: through the filter's SetToken, and straight through
  // NextWord, whose tokens must be the same and carry the key of their text.
  Tokens Scan(std::vector<std::string> chunks) {
    filter_.documents.push_back(chunks);
    filter_.documents.push_back(std::move(chunks));
    EXPECT_EQ(scanner_.BeginDocument("Q:\\doc.txt", &filter_, 0, 0), 0);
    Tokens tokens;
    std::int32_t r;
    while ((r = scanner_.NextToken()) == 1)
      tokens.emplace_back(filter_.tokenType(), filter_.tokenText());
    EXPECT_EQ(r, 0);
    EXPECT_EQ(scanner_.NextToken(), 0) << "the text stays ended";
    scanner_.EndDocument();

    EXPECT_EQ(scanner_.BeginDocument("Q:\\doc.txt", &filter_, 0, 0), 0);
    Tokens words;
    ScannedToken token;
    while ((r = scanner_.NextWord(token)) == 1) {
      const WordKey expected = MakeWordKey(token.text);
      EXPECT_EQ(token.key.length, expected.length) << token.text;
      EXPECT_EQ(token.key.bucket, expected.bucket) << token.text;
      EXPECT_EQ(token.key.hash, expected.hash) << token.text;
      words.emplace_back(token.type, token.text);
    }
    EXPECT_EQ(r, 0);
    scanner_.EndDocument();
    EXPECT_EQ(words, tokens);
    return tokens;
  }

  test::TestEnv env_;  // the filter reads its log setting from a private settings file
  test::ChunkFilter filter_;
  WordScanner scanner_;
};

constexpr std::uint32_t N = kTokenNumber;
constexpr std::uint32_t W = kTokenWord;

TEST_F(ScannerTest, SplitsTextIntoTypedTokens) {
  struct Case {
    std::string text;
    Tokens tokens;
  };
  const Case cases[] = {
      {"Hello world", {{W, "Hello"}, {W, "world"}}},
      {"can't", {{W, "can"}, {W, "t"}}},
      {"can\x92t", {{W, "can"}, {W, "t"}}},
      {"\x91quoted\x94 \x93x\x94", {{W, "\x91quoted\x94"}, {W, "\x93x\x94"}}},
      {"snake_case", {{W, "snake"}, {W, "case"}}},
      {"e-mail", {{W, "e"}, {W, "mail"}}},
      {"$100", {{W, "$100"}}},
      {"me@example", {{W, "me@example"}}},
      {"^tilde~", {{W, "^tilde~"}}},
      {"2003", {{N, "2003"}}},
      {"3.14", {{N, "3"}, {N, "14"}}},
      {"A4 4x4 123abc", {{W, "A4"}, {W, "4x4"}, {W, "123abc"}}},
      {"\xE9t\xE9", {{W, "\xE9t\xE9"}}},
      {"a\xA0"
       "b",
       {{W,
         "a\xA0"
         "b"}}},
      {"\xABquote\xBB", {{W, "\xABquote\xBB"}}},
      {"a\x0C"
       "b",
       {{W,
         "a\x0C"
         "b"}}},
      {"a\tb\r\nc", {{W, "a"}, {W, "b"}, {W, "c"}}},
      {"!\"#%&'()*+,-./:;<=>?[\\]_`{|}\x92 \t\r\n", {}},
      {"", {}},
      {"end", {{W, "end"}}},
      {"x1 42!", {{W, "x1"}, {N, "42"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scan({c.text}), c.tokens) << "text: " << c.text;
  }
}

TEST_F(ScannerTest, NulInsideRunKeepsRunButEndsTokenText) {
  EXPECT_EQ(Scan({std::string("ab\0cd ef", 8)}), (Tokens{{W, "ab"}, {W, "ef"}}));
  // The run's type still comes from all of its bytes.
  EXPECT_EQ(Scan({std::string("12\0x", 4)}), (Tokens{{W, "12"}}));
}

TEST_F(ScannerTest, RunsAcrossReadsAreOneToken) {
  EXPECT_EQ(Scan({"one tw", "o thr", "ee", " 12", "34"}),
            (Tokens{{W, "one"}, {W, "two"}, {W, "three"}, {N, "1234"}}));
  EXPECT_EQ(Scan({"12", "ab"}), (Tokens{{W, "12ab"}}));
  EXPECT_EQ(Scan({"a ", "", " b"}), (Tokens{{W, "a"}, {W, "b"}}));
}

TEST_F(ScannerTest, LongTokenIsDeliveredWholeAndReadsStayBounded) {
  std::string big(20000, 'x');
  big[0] = 'A';
  big[19999] = 'Z';
  filter_.requests.clear();
  EXPECT_EQ(Scan({"lead " + big + " tail"}), (Tokens{{W, "lead"}, {W, big}, {W, "tail"}}));
  ASSERT_FALSE(filter_.requests.empty());
  EXPECT_EQ(filter_.requests.front(), 8192);
  for (std::int32_t r : filter_.requests) {
    EXPECT_GT(r, 0);
    EXPECT_LE(r, 8192);
  }
  // A token of several buffers' length, and the buffer reused afterwards.
  std::string huge(100000, 'q');
  EXPECT_EQ(Scan({huge}), (Tokens{{W, huge}}));
  EXPECT_EQ(Scan({"small"}), (Tokens{{W, "small"}}));
}

// A run longer than any storable word keeps only its first 100000 bytes (a
// token of that length is refused like any longer one), but its type still
// depends on every byte of it.
TEST_F(ScannerTest, ARunPastTheLongestWordKeepsItsHeadAndItsType) {
  const std::string digits(300000, '7');
  const std::string head(100000, '7');
  EXPECT_EQ(Scan({"lead ", digits + "x tail"}), (Tokens{{W, "lead"}, {W, head}, {W, "tail"}}));
  EXPECT_EQ(Scan({digits.substr(0, 123456), digits.substr(0, 7) + " 1"}),
            (Tokens{{N, head}, {N, "1"}}));
}

// The stop check is asked between reads after every megabyte of a
// document's text; when it answers true the document ends there, without the
// word being read, and the next document is read whole again.
TEST_F(ScannerTest, AStopCheckEndsTheDocumentBetweenReads) {
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  std::string text;
  char word[16];
  for (int i = 0; text.size() < 3 * kMegabyte + kMegabyte / 2; ++i) {
    std::snprintf(word, sizeof word, "w%07d ", i);  // 9 bytes: runs straddle the megabytes
    text += word;
  }
  // Scan reads the document twice (through NextToken, then NextWord); each
  // pass is stopped when it asks the second time.
  int asked = 0;
  scanner_.SetStopCheck([&] { return ++asked % 2 == 0; });
  const Tokens tokens = Scan({text});
  EXPECT_EQ(asked, 4);
  EXPECT_TRUE(scanner_.stopped());
  // Every token whole and in order: the text up to the second megabyte and
  // at most two reads beyond it.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::snprintf(word, sizeof word, "w%07d", static_cast<int>(i));
    ASSERT_EQ(tokens[i].second, word);
  }
  EXPECT_GE(tokens.size() * 9 + 9, 2 * kMegabyte);
  EXPECT_LE(tokens.size() * 9, 2 * kMegabyte + 2 * 8192);

  // A document shorter than a megabyte is never stopped, and the next one
  // starts unstopped.
  asked = 0;
  EXPECT_EQ(Scan({"short text"}), (Tokens{{W, "short"}, {W, "text"}}));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(scanner_.stopped());
}

TEST_F(ScannerTest, NextDocumentStartsClean) {
  filter_.documents.push_back({"first second third"});
  ASSERT_EQ(scanner_.BeginDocument("Q:\\a.txt", &filter_, 0, 0), 0);
  ASSERT_EQ(scanner_.NextToken(), 1);
  EXPECT_STREQ(filter_.tokenText(), "first");
  scanner_.EndDocument();  // given up early
  EXPECT_EQ(filter_.closes, 1);
  EXPECT_EQ(Scan({"other"}), (Tokens{{W, "other"}}));
}

}  // namespace
}  // namespace quorvan
