#include <gtest/gtest.h>

#include <string>

#include "common/TestEnv.h"
#include "filters/DeliveredText.h"
#include "filters/HtmlFilter.h"

namespace quorvan {
namespace {

class HtmlFilterTest : public ::testing::Test {
 protected:
  // The text delivered for an HTML file holding `bytes`, read in calls of `chunk`.
  std::string Deliver(const std::string& bytes, std::int32_t chunk = 8192) {
    env_.WriteFile("page.htm", bytes);
    EXPECT_EQ(
        filter_.Open(env_.Path("page.htm").c_str(), 0, static_cast<std::uint32_t>(bytes.size())),
        0);
    std::string text = test::DeliveredText(filter_, chunk);
    filter_.Close();
    return text;
  }

  test::TestEnv env_;
  HtmlFilter filter_;
};

TEST_F(HtmlFilterTest, RemovesMarkupAndReplacesEntities) {
  struct Case {
    std::string html, text;
  };
  const Case cases[] = {
      {"a<b>c", "a c"},
      {"a<span class=\"very long attribute list\">c", "a c"},
      {"a<!-- x > y -->b", "a b"},
      {"a<!-->b", "a b"},
      {"a<!- x > y -->b", "a  y -->b"},
      {"a<b <c> d>e", "a  d>e"},
      {"<script>var x = 1;</script>", " var x = 1; "},
      {"&Auml;&auml;&AUML;", "\xC4\xE4 "},
      {"&amp;&nbsp;&lt;&#233;&;", "     "},
      {"&cent;&pound;&yen;&ETH;&OElig;&oelig;&Ccedil;&szlig;&Yuml;&yuml;",
       "\xBD\x9C\xBE\xD1Oo\x80\xE1\x98\xFF"},
      {"AT&T <b>x;</b>", "AT  "},
      {"&" + std::string(20, 'q') + ";", "&" + std::string(20, 'q') + ";"},
      {"&" + std::string(19, 'q') + ";", " "},
      {"&Auml", "&Auml"},
      {"a & b", "a & b"},
      {"a\r\nb\tc\x01", "a b c "},
      {"a\x1A<b>", "a"},
      {"\xE9t\xE9 > \x80", "\xE9t\xE9 > \x80"},
      {"a<b", "a "},
      {"a<!--b", "a "},
      {"", ""},
  };
  for (const Case& c : cases) {
    for (std::int32_t chunk : {8192, 1, 3}) {
      EXPECT_EQ(Deliver(c.html, chunk), c.text) << "html: " << c.html << " chunk " << chunk;
    }
  }
}

TEST_F(HtmlFilterTest, TagStateCarriesAcrossReads) {
  env_.WriteFile("page.htm", "ab<tag>cd");
  ASSERT_EQ(filter_.Open(env_.Path("page.htm").c_str(), 0, 9), 0);
  char buffer[8];
  ASSERT_EQ(filter_.Read(buffer, 3), 3);  // the '<' is the last byte delivered
  EXPECT_EQ(std::string(buffer, 3), "ab ");
  ASSERT_EQ(filter_.Read(buffer, 8), 2);
  EXPECT_EQ(std::string(buffer, 2), "cd");
  EXPECT_EQ(filter_.Read(buffer, 8), 0);
  EXPECT_EQ(filter_.Read(buffer, 0), 0);
}

TEST_F(HtmlFilterTest, ReadsOnlyTheListedSizeAndReusesItsBuffer) {
  EXPECT_EQ(Deliver("a long first document"), "a long first document");
  env_.WriteFile("page.htm", "short<b>text and more");
  ASSERT_EQ(filter_.Open(env_.Path("page.htm").c_str(), 0, 10), 0);
  char buffer[64];
  std::int32_t n = filter_.Read(buffer, 64);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "short te");
  // Text mode: the listed size counts CR LF as two bytes, the text holds one.
  EXPECT_EQ(Deliver("x\r\ny"), "x y");
}

TEST_F(HtmlFilterTest, UnreadableFileIsSkipped) {
  EXPECT_EQ(filter_.Open(env_.Path("gone.htm").c_str(), 0, 100), 1);
  EXPECT_EQ(filter_.readProblem(), "HTML reader: the file cannot be opened");
  char buffer[4];
  EXPECT_EQ(filter_.Read(buffer, 4), 0);
}

}  // namespace
}  // namespace quorvan
