#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/TestEnv.h"
#include "common/UnicodeTextCases.h"
#include "filters/DeliveredText.h"
#include "filters/HtmlFilter.h"

namespace quorvan {
namespace {

class HtmlFilterTest : public ::testing::Test {
 protected:
  // The text delivered for an HTML file holding `bytes`, read in calls of `chunk`.
  std::string Deliver(const std::string& bytes, std::int32_t chunk = 8192) {
    return Deliver(filter_, bytes, chunk);
  }
  std::string Deliver(HtmlFilter& filter, const std::string& bytes, std::int32_t chunk = 8192) {
    env_.WriteFile("page.htm", bytes);
    EXPECT_EQ(
        filter.Open(env_.Path("page.htm").c_str(), 0, static_cast<std::uint32_t>(bytes.size())), 0);
    std::string text = test::DeliveredText(filter, chunk);
    filter.Close();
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

TEST_F(HtmlFilterTest, PagesInUtf8AreReadIntoWindows1252UnlessTheyDeclareAnotherCharset) {
  env_.SetSetting("index", "UnicodeText", "1");  // the default on POSIX
  HtmlFilter unicode;
  const std::string body = "<body>Caf\xC3\xA9&nbsp;na\xC3\xAFve&eacute;&cent;\xC2\xA0x</body>";
  const std::string decoded = " Caf\xE9 na\xEFve\xE9\xBD x ";
  const std::string kept = " Caf\xC3\xA9 na\xC3\xAFve\xE9\xBD\xC2\xA0x ";
  struct Case {
    std::string head;
    const char* declared;
    bool decodes;
  };
  const Case cases[] = {
      {"", "", true},
      {"<meta charset=\"utf-8\">", "utf-8", true},
      {"<META CHARSET=UTF8>", "utf8", true},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">", "utf-8", true},
      {"<meta charset=\"windows-1252\">", "windows-1252", false},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">", "iso-8859-1",
       false},
      {"<meta charset='latin1'/>", "latin1", false},
      {"<meta charset = us-ascii>", "us-ascii", false},
      {"<meta content=\"text/html;charset=cp1252\" http-equiv=\"content-type\">", "cp1252", false},
      {"<meta charset=\"ISO-8859-15\">", "iso-8859-15", false},
      {"<meta name=\"charset-note\" content=\"x\"><meta charset=\"windows-1252\">", "windows-1252",
       false},
      // Not a declaration: "charset" outside a meta tag, or past the first 1024 bytes.
      {"<p>charset=windows-1252</p>", "", true},
      {"<!--" + std::string(1024, '-') + "--><meta charset=\"windows-1252\">", "", true},
      // A byte-order mark outweighs a declaration.
      {"\xEF\xBB\xBF<meta charset=\"windows-1252\">", "windows-1252", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HtmlFilter::DeclaredCharset(c.head + body), c.declared) << c.head;
    const std::string& wanted = c.decodes ? decoded : kept;
    const std::string text = Deliver(unicode, c.head + body);
    ASSERT_GE(text.size(), wanted.size()) << c.head;
    EXPECT_EQ(text.substr(text.size() - wanted.size()), wanted) << c.head;
  }
  // The decoder's cases, as pages without markup.
  for (const test::UnicodeTextCase& c : test::UnicodeTextCases()) {
    EXPECT_EQ(Deliver(unicode, c.bytes, 3), c.text) << c.what;
  }
  // UTF-16 pages after their mark.
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("<b>Caf\xE9</b>")) utf16 += std::string{c, '\0'};
  EXPECT_EQ(Deliver(unicode, utf16), " Caf\xE9 ");
}

TEST_F(HtmlFilterTest, PagesKeepTheirBytesWhenBytesAreRead) {
  env_.SetSetting("index", "UnicodeText", "0");  // the default on Windows
  HtmlFilter bytes;
  EXPECT_EQ(Deliver(bytes, "<meta charset=\"utf-8\">Caf\xC3\xA9\xC2\xA0x"),
            " Caf\xC3\xA9\xC2\xA0x");
}

TEST_F(HtmlFilterTest, AccentedWordsOfARealUtf8PageAreDelivered) {
  env_.SetSetting("index", "UnicodeText", "1");
  HtmlFilter unicode;
  std::ifstream in(std::string(QUORVAN_FILTER_PAGES) + "/punycode.html", std::ios::binary);
  ASSERT_TRUE(in) << "tests/filters/pages/punycode.html";
  std::ostringstream page;
  page << in.rdbuf();
  ASSERT_NE(page.str().find("ma\xC3\xB1"
                            "ana"),
            std::string::npos);
  const std::string text = Deliver(unicode, page.str(), 100);
  EXPECT_NE(text.find(" 'ma\xF1"
                      "ana' "),
            std::string::npos);
  EXPECT_NE(text.find("'ma\xF1"
                      "ana.com'"),
            std::string::npos);
  // The snowman and the command key are not in the code page: blanks.
  EXPECT_NE(text.find("' - '"), std::string::npos);
  // No byte of a UTF-8 sequence is left.
  EXPECT_EQ(text.find_first_of("\xC3\xE2\xE4"), std::string::npos);
}

}  // namespace
}  // namespace quorvan
