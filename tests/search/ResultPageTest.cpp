// The result page: its pieces to the byte, the page arithmetic, the
// navigation and the treatment of paths.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "search/PageText.h"
#include "search/SearchCatalog.h"

namespace quorvan::test {
namespace {

// `count` hits with paths D:\docs\hit<i>.txt, 100 words, one occurrence of
// query word 0.
struct Hits {
  // Records and paths are sized before any pointer is taken and never resized here, so each
  // result's record and path pointers stay valid while the Hits lives.
  explicit Hits(std::uint32_t count) : records(count), paths(count) {
    for (std::uint32_t i = 0; i < count; ++i) {
      records[i].documentId = i;
      records[i].wordCount = 100;
      std::strcpy(records[i].excerpt, "some words");
      paths[i] = std::string("D:\\docs\\hit").append(std::to_string(i)).append(".txt");
      auto hit = std::make_unique<SearchResult>();
      hit->record = &records[i];
      hit->path = paths[i].c_str();
      // Each hit counts one occurrence of query word 0, the single word Render supplies.
      hit->counts[0] = 1;
      results.push_back(std::move(hit));
    }
  }
  std::vector<FileMapRecord> records;
  std::vector<std::string> paths;
  std::vector<std::unique_ptr<SearchResult>> results;
};

std::string Render(const Hits& hits, std::int32_t hitsPerPage, std::int32_t pageNo,
                   std::uint32_t searchTimeMs = 0) {
  PageInput input;
  // One required word named "word", matching the count each Hits entry carries.
  input.words = {{"word", false}};
  input.hits = hits.results;
  input.hitsPerPage = hitsPerPage;
  input.searchTimeMs = searchTimeMs;
  return RenderResultPage(input, pageNo);
}

std::size_t CountOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  // The search restarts one byte after each find, so overlapping occurrences are counted too.
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

bool Has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// Each hit row opens with this, so counting it counts rendered hits.
const char kHitBlockStart[] = "<tr><TD width=25>&nbsp;</TD>";
const char kNavigationStart[] =
    "</TBODY></TABLE><TABLE cellSpacing=0 cellPadding=2 width=\"85%\" border=0>";

// The navigation: from the end of the hit rows to the footer.
std::string Navigation(const std::string& page) {
  // The navigation opens right after the hit table closes. The footer is the last table with the
  // same opening, found with rfind.
  const std::size_t from = page.find(kNavigationStart);
  const std::size_t footer =
      page.rfind("<TABLE cellSpacing=0 cellPadding=2 width=\"85%\" border=0>");
  if (from == std::string::npos || footer == std::string::npos) return "(none)";
  // Sixteen is the length of "</TBODY></TABLE>", so the slice begins at the navigation table's
  // opening and ends just before the footer's.
  return page.substr(from + std::strlen("</TBODY></TABLE>"), footer - from - 16);
}

TEST(ResultPageTest, WholePageToTheByte) {
  Hits hits(3);
  // The path holds every character HTML escaping touches.
  hits.paths[2] = "D:\\Docs\\a&b<c>\"d'e.txt";
  // Assigning a new string may move its buffer, so the hit's path pointer is taken again.
  hits.results[2]->path = hits.paths[2].c_str();
  hits.records[2].wordCount = 57;
  std::strcpy(hits.records[2].excerpt, "first words here");
  hits.results[2]->counts[0] = 3;
  PageInput input;
  input.words = {{"Apple", false}, {"pear", true}};
  input.hits = hits.results;
  // With two hits per page, page 2 holds only the third hit, hence "3 - 3". Page 1 becomes a link,
  // and Previous points to it.
  input.hitsPerPage = 2;
  input.searchTimeMs = 1234;

  // The path is escaped for HTML in both href and link text, with the apostrophe left as is. In
  // the Edit call, backslashes become forward slashes and the apostrophe gets a backslash. Only
  // the required Apple has a statistic, and 1234 ms prints as 1.234 seconds.
  const std::string expected =
      "<table BGCOLOR=\"#FFFFFF\" width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"
      "<TBODY><tr> "
      "<td colSpan=3> "
      "<TABLE cellSpacing=0 cellPadding=5 width=\"95%\" border=0> "
      "<TBODY> "
      "<TR> "
      "<TD><FONT face=Verdana size=-1>You searched for :<B> "
      "<font color=\"#006600\">Apple</font> "
      "<font color=\"#660000\">pear</font> "
      "</b></font></TD></TR></TBODY></TABLE></TD></TR> "
      "<TR> "
      "<td colSpan=3> "
      "<TABLE height=20 cellSpacing=0 cellPadding=2 width=\"85%\" border=0>"
      "<TBODY>"
      "<TR>"
      "<TD width=25 bgColor=#ffffff>&nbsp;</TD>"
      "<TD bgColor=#4682b4><FONT face=Verdana color=#ffffff "
      "size=-1>Documents found :<B> "
      "3"
      "</B></FONT></TD>"
      "<TD bgColor=#4682b4><FONT face=Verdana color=#ffffff "
      "size=-1>Documents shown :<B> "
      "3 - 3"
      "</B></FONT></TD>"
      "<TD bgColor=#4682b4><FONT face=Verdana color=#ffffff size=-1>Search "
      "time: "
      "1.234"
      " seconds</FONT></TD></TR>"
      "<TR>"
      "<TD width=25 bgColor=#ffffff>&nbsp;</TD>"
      "<TD>&nbsp;</TD>"
      "<TD>&nbsp;</TD>"
      "<TD>&nbsp;</TD></TR></TBODY></TABLE></TD></TR>"
      "<TR>"
      "<TD colSpan=3>"
      "<TABLE cellSpacing=0 cellPadding=2 width=\"85%\" border=0>"
      "<TBODY>"
      "<tr><TD width=25>&nbsp;</TD>"
      "<td>"
      "<font face=\"Verdana\"><a href=\""
      "D:\\Docs\\a&amp;b&lt;c&gt;&quot;d'e.txt"
      "\" target=_blank>"
      "D:\\Docs\\a&amp;b&lt;c&gt;&quot;d'e.txt"
      "</a>"
      "</font> <font face=\"Verdana\" size=\"-1\"><br>"
      "first words here"
      "....</font><br>"
      "<font color=\"#555555\" face=\"Verdana\" size=\"-1\">Words in document: "
      "57 --- Search statistics:"
      "Apple(3) "
      " - <input type=\"button\" name=\"Edit\" value=\"Edit\" style=\"color: #000000; "
      "font-family:  verdana, arial, sans-serif ; font-weight: bold; font-size: 8px; "
      "background-color: #99CCFF;\" onclick=\"EditDocument('"
      "D:/Docs/a&amp;b&lt;c&gt;&quot;d\\'e.txt"
      "')\" >"
      "</font>"
      "</td>"
      "</tr>"
      "</TBODY></TABLE>"
      "<TABLE cellSpacing=0 cellPadding=2 width=\"85%\" border=0>"
      "<TBODY>"
      "<TR>"
      "<TD width=25>&nbsp;</TD>"
      "<TD>&nbsp;</TD></TR>"
      "<TR>"
      "<TD width=25>&nbsp;</TD>"
      "<TD align=middle>"
      "<A href=\"javascript:GotoResultPage(1)\">1</A> "
      "2 "
      "<br>"
      "<A href=\"javascript:GotoResultPage(1)\">&lt;&lt;Previous</A> "
      " | "
      "Next&gt;&gt;"
      "</TD></TR></TBODY></TABLE>"
      "<TABLE cellSpacing=0 cellPadding=2 width=\"85%\" border=0>"
      "<TBODY>"
      "<TR>"
      "<TD>&nbsp;</TD></TR>"
      "<TR>"
      "<TD align=middle>"
      "<font face=\"arial\" size=\"2\" color=\"#666666\">Powered by <a href=\"" QUORVAN_HOME_PAGE
      "\">Quorvan</a> Search Technology</font>"
      "</TD></TR></TBODY></TABLE>"
      "</BODY></HTML>";
  EXPECT_EQ(RenderResultPage(input, 2), expected);
}

TEST(ResultPageTest, EmptyListShowsTheFrameOnly) {
  // With no hits both counts are zero, no rows appear, and the navigation table is opened but
  // holds nothing.
  const std::string page = Render(Hits(0), 200, 1);
  EXPECT_TRUE(Has(page, "Documents found :<B> 0</B>"));
  EXPECT_TRUE(Has(page, "Documents shown :<B> 0 - 0</B>"));
  EXPECT_EQ(CountOf(page, kHitBlockStart), 0u);
  // Only the opening of the navigation table; it stays open.
  EXPECT_EQ(Navigation(page), "<TABLE cellSpacing=0 cellPadding=2 width=\"85%\" border=0>");
  // With no hits the page number makes no difference to the output.
  EXPECT_EQ(Render(Hits(0), 200, 4), page);
}

TEST(ResultPageTest, PageArithmeticAndNavigation) {
  const Hits five(5);
  const Hits many(450);
  struct Case {
    const Hits* hits;
    std::int32_t pageNo;
    const char* shown;
    std::size_t blocks;
    const char* firstPath;  // first hit shown
    const char* navigation;
  };
  // A single page gives just this opening, with no page links.
  const std::string table = "<TABLE cellSpacing=0 cellPadding=2 width=\"85%\" border=0>";
  const std::string open = table +
                           "<TBODY><TR><TD width=25>&nbsp;</TD><TD>&nbsp;</TD></TR>"
                           "<TR><TD width=25>&nbsp;</TD><TD align=middle>";
  const std::string close = "</TD></TR></TBODY></TABLE>";
  auto link = [](int q, const char* text) {
    return std::string("<A href=\"javascript:GotoResultPage(")
        .append(std::to_string(q))
        .append(")\">")
        .append(text)
        .append("</A> ");
  };
  // 450 hits at 200 per page make three pages. The current page is plain text followed by a space,
  // and the others are links.
  const std::string page1 = open + "1 " + link(2, "2") + link(3, "3") + "<br>&lt;&lt;Previous | " +
                            link(2, "Next&gt;&gt;") + close;
  const std::string page3 = open + link(1, "1") + link(2, "2") + "3 <br>" +
                            link(2, "&lt;&lt;Previous") + " | Next&gt;&gt;" + close;
  // Page 5 lies past the last page, yet every page number is a link and Previous points to 4.
  const std::string page5 = open + link(1, "1") + link(2, "2") + link(3, "3") + "<br>" +
                            link(4, "&lt;&lt;Previous") + " | Next&gt;&gt;" + close;
  // Page 0 and negative pages render as page 1. A page past the end shows only the final hit: "5 -
  // 5" for five hits, "450 - 450" for 450.
  const Case cases[] = {
      {&five, 1, "1 - 5", 5, "hit0", table.c_str()},
      {&five, 2, "5 - 5", 1, "hit4", table.c_str()},
      {&many, 1, "1 - 200", 200, "hit0", page1.c_str()},
      {&many, 0, "1 - 200", 200, "hit0", page1.c_str()},
      {&many, -7, "1 - 200", 200, "hit0", page1.c_str()},
      {&many, 3, "401 - 450", 50, "hit400", page3.c_str()},
      {&many, 5, "450 - 450", 1, "hit449", page5.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hits->results.size() << " hits, page " << c.pageNo);
    const std::string page = Render(*c.hits, 200, c.pageNo);
    EXPECT_TRUE(Has(page, std::string("Documents found :<B> ") +
                              std::to_string(c.hits->results.size()) + "</B>"));
    EXPECT_TRUE(Has(page, std::string("Documents shown :<B> ") + c.shown + "</B>"));
    EXPECT_EQ(CountOf(page, kHitBlockStart), c.blocks);
    const std::string firstBlock = std::string(kHitBlockStart) +
                                   "<td><font face=\"Verdana\"><a href=\"D:\\docs\\" + c.firstPath +
                                   ".txt\"";
    // The first hit row found must be the expected first hit's, placing the page's start exactly.
    EXPECT_EQ(page.find(kHitBlockStart), page.find(firstBlock));
    EXPECT_EQ(Navigation(page), c.navigation);
  }
}

TEST(ResultPageTest, PageSizeBeforeAnySetupIsTheDefault) {
  const Hits hits(250);
  // A hitsPerPage of 0 gives 200 per page.
  const std::string page = Render(hits, 0, 1);
  EXPECT_TRUE(Has(page, "Documents shown :<B> 1 - 200</B>"));
  EXPECT_EQ(CountOf(page, kHitBlockStart), 200u);
}

TEST(ResultPageTest, SearchTimeInSeconds) {
  const struct {
    std::uint32_t ms;
    const char* shown;
  } cases[] = {{1234, "1.234"}, {5, "0.005"}, {0, "0.000"}, {60000, "60.000"}};
  for (const auto& c : cases) {
    EXPECT_TRUE(
        Has(Render(Hits(1), 200, 1, c.ms), std::string("time: ") + c.shown + " seconds</FONT>"))
        << c.ms;
  }
}

class ResultPageEngineTest : public SearchCatalogTest {};

TEST_F(ResultPageEngineTest, ShowsQueryWordsAsTheDictionaryHoldsThem) {
  std::vector<Doc> docs(2);
  // The stored spellings "Apple" and "Pear" differ from the query's "APPLE" and "pear", yet the
  // page shows the stored ones.
  docs[0] = {40, {{"Apple", {1, 5, 9}}}};
  docs[1] = {40, {{"apple", {2}}, {"Pear", {3}}}};
  Build(docs);
  ASSERT_EQ(core_->InitSearch("APPLE -pear"), result::Ok);
  ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
  const std::string page = core_->CreatePageText(1);
  EXPECT_TRUE(Has(page,
                  "<B> <font color=\"#006600\">Apple</font> "
                  "<font color=\"#660000\">Pear</font> </b>"));
  // Doc 1 holds Pear and is excluded, so only doc 0 is shown, with Apple's three occurrences and
  // no count for the excluded word.
  EXPECT_TRUE(Has(page, "Words in document: 40 --- Search statistics:Apple(3)  - <input"));
  EXPECT_FALSE(Has(page, "Pear("));
  EXPECT_EQ(CountOf(page, kHitBlockStart), 1u);

  // The wide string is the page text converted with the platform codec.
  EXPECT_EQ(core_->CreateHTMLString(1), platform::AnsiToWide(page));
}

TEST_F(ResultPageEngineTest, RendersBeforeAnySearch) {
  EngineCore fresh;
  // A core with no search still renders, matching an empty input with hitsPerPage 0 through the
  // round trip.
  const std::u16string wide = fresh.CreateHTMLString(3);
  PageInput nothing;
  nothing.hitsPerPage = 0;
  EXPECT_EQ(platform::WideToAnsi(wide), RenderResultPage(nothing, 3));
  // With no query words the search line is empty.
  EXPECT_TRUE(Has(fresh.CreatePageText(1), "You searched for :<B> </b>"));
  EXPECT_TRUE(Has(fresh.CreatePageText(1), "Documents shown :<B> 0 - 0</B>"));
}

}  // namespace
}  // namespace quorvan::test
