#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/TestEnv.h"
#include "common/UnicodeTextCases.h"
#include "filters/DeliveredText.h"
#include "filters/HtmlFilter.h"
#include "filters/HtmlMarkupReader.h"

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

// Markup the reader meets in real pages, longer than its 16-byte steps and
// cut by the caller's reads at every place, so that a tag, an entity, a
// comment or a run of text that straddles a step or a read reads as it does
// whole.
TEST_F(HtmlFilterTest, TrickyMarkupReadsTheSameInReadsOfEverySize) {
  struct Case {
    std::string html, text;
  };
  const std::string longText = "words enough to fill more than one step";
  const Case cases[] = {
      // CDATA is a tag like any other: it ends at its first '>'.
      {"<![CDATA[ a < b && c ]]>x", " x"},
      {"<![CDATA[ a > b ]]>x", "  b ]]>x"},
      // '<' in an attribute value is inside the tag; '>' there ends it.
      {"<a title=\"x<y\">z</a>", " z "},
      {"<a title=\"x>y\">z</a>", " y\">z "},
      {"<div class=\"a long list of classes, and then some more\">" + longText + "</div>",
       " " + longText + " "},
      // Control bytes inside long runs, a CR LF read as one LF.
      {"line one\r\nline two\ttabbed\x01 and more text here<p>next line\x1F\x7F",
       "line one line two tabbed  and more text here next line \x7F"},
      // A comment ends only at "-->", also after '>' and "--" inside it.
      {"<!-- a > b -- > c -- d -->" + longText, " " + longText},
      // Entities in a long run; those not in the table give a blank.
      {"caf&eacute; na&iuml;ve r&eacute;sum&eacute; &lt;tag&gt; &#8217; " + longText,
       "caf\xE9 na\xEFve r\xE9sum\xE9  tag    " + longText},
      // An '&' whose ';' is beyond the window, at the page's end, or missing.
      {longText + "&" + std::string(25, 'q') + ";x", longText + "&" + std::string(25, 'q') + ";x"},
      {longText + " &amp", longText + " &amp"},
      {longText + " &", longText + " &"},
      {"&" + longText, "&" + longText},
      {"a&b;c&d;" + longText + "&e;", "a c " + longText + " "},
      // An '&' inside a tag is part of the tag.
      {"<a href=\"?x=1&amp;y=2\">" + longText + "</a>&uuml;", " " + longText + " \xFC"},
      // Script text is delivered, its '<' opening a tag as anywhere else.
      {"<script>if (a < b && c > d) x();</script>", " if (a   d) x(); "},
      // Unterminated markup at the end of the page.
      {longText + " <unterminated attr=\"1\"", longText + "  "},
      {longText + "<!-- unterminated comment -- > --", longText + " "},
      // Text of exactly one step, and one byte more, before a tag.
      {"sixteen bytes ok<b>" + std::string(17, 'y') + "<b>",
       "sixteen bytes ok " + std::string(17, 'y') + " "},
  };
  for (const Case& c : cases) {
    for (std::int32_t chunk : {8192, 1, 2, 3, 15, 16, 17, 31}) {
      EXPECT_EQ(Deliver(c.html, chunk), c.text) << "html: " << c.html << " chunk " << chunk;
    }
  }
}

// The rules for books, read in pieces of every size: script and style text
// left out up to its end tag, inline tags joining words, numeric references
// and image descriptions (with their control bytes blanked), also where a
// piece ends inside any of them.
TEST(HtmlMarkupReaderTest, BookRulesReadTheSameInReadsOfEverySize) {
  struct Case {
    std::string html, text;
  };
  const Case cases[] = {
      {"<p>before</p><script type=\"text/javascript\">if (a < b) { s = '</p>'; }</script>"
       "<p>after</p><STYLE>p > em { color: red }</style >end",
       " before    after   end"},
      {"<script>never closed < / script", " "},
      {"<p><span class=\"a long class name here\">T</span>he <em>bo</em>ld "
       "caf&#233; caf&#xE9; &#x3B1; &#; &#xZZ; na&iuml;ve</p>",
       " The bold caf\xE9 caf\xE9       na\xEFve "},
      {"see<img src=\"harbour.png\" alt=\"the old\tharbour at\nnight, long ago\"/>here",
       "see the old harbour at night, long ago here"},
      {"<img alt='short'>x<img alt=\"\">y<IMG ALT = \"z\">.", " short x y z ."},
      // The description of an image in the page's last tag.
      {"<p>end<img alt=\"last words\"/>", " end last words "},
  };
  for (const Case& c : cases) {
    for (std::int32_t chunk : {1, 2, 3, 15, 16, 17, 4096}) {
      HtmlMarkupReader reader({.skipsScriptAndStyle = true,
                               .breaksOnlyAtBlockTags = true,
                               .decodesCharacterReferences = true,
                               .readsImageDescriptions = true});
      const auto* data = reinterpret_cast<const unsigned char*>(c.html.data());
      const auto length = static_cast<std::uint32_t>(c.html.size());
      std::string text, piece(static_cast<std::size_t>(chunk), '\0');
      std::int32_t n;
      while ((n = reader.Read(data, length, piece.data(), chunk)) > 0) {
        text.append(piece.data(), static_cast<std::size_t>(n));
      }
      EXPECT_EQ(text, c.text) << "html: " << c.html << " chunk " << chunk;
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
