#include <gtest/gtest.h>

#include <string>

#include "DocumentBuilders.h"
#include "common/TestEnv.h"
#include "common/WordRecall.h"
#include "filters/DeliveredText.h"
#include "filters/EpubFilter.h"
#include "filters/FilterFactory.h"

namespace quorvan {
namespace {

using kits::testing::MakeZip;
using kits::testing::ZipMember;

// A book whose spine reads the given XHTML documents in order; its title "Tale".
std::string MakeBook(const std::vector<std::string>& documents, std::vector<ZipMember> extra = {}) {
  std::string manifest, spine;
  std::vector<ZipMember> members = {
      ZipMember("mimetype", "application/epub+zip", false),
      ZipMember("META-INF/container.xml",
                "<container><rootfiles><rootfile full-path=\"content.opf\" "
                "media-type=\"application/oebps-package+xml\"/></rootfiles></container>")};
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::string id = "d" + std::to_string(i);
    manifest += "<item id=\"" + id + "\" href=\"" + id +
                ".xhtml\" "
                "media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"" + id + "\"/>";
    members.emplace_back(id + ".xhtml", documents[i]);
  }
  members.emplace_back("content.opf",
                       "<package xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><metadata>"
                       "<dc:title>Tale</dc:title></metadata><manifest>" +
                           manifest + "</manifest><spine>" + spine + "</spine></package>");
  members.insert(members.end(), extra.begin(), extra.end());
  return MakeZip(members);
}

class EpubFilterTest : public ::testing::Test {
 protected:
  std::string Deliver(const std::string& book, std::int32_t chunk = 7) {
    env_.WriteFile("book.epub", book);
    EXPECT_EQ(filter_->Open(env_.Path("book.epub").c_str(), 0, 0), 0);
    std::string text = test::DeliveredText(*filter_, chunk);
    filter_->Close();
    return text;
  }

  test::TestEnv env_;
  std::unique_ptr<DocumentFilter> filter_ = MakeFilter(nullptr, kFilterEpub);
};

TEST_F(EpubFilterTest, ReadsTheDocumentsByTheHtmlRulesForBooks) {
  struct Case {
    std::string xhtml, text;
  };
  const Case cases[] = {
      // Script and style text is left out; the page title stays, as in the
      // HTML filter; a self-closed script hides nothing.
      {"<html><head><title>One</title><style>p { color: red }</style><script>var x;</script>"
       "<script src=\"a.js\"/></head><body>two</body></html>",
       "   One        two  "},
      // Inline tags join the words around them; block tags, line breaks and
      // note references end a word.
      {"<p><span class=\"drop\">T</span>he <em>bo</em>ld</p><p>next<br/>line<sup>1</sup></p>",
       " The bold  next line 1  "},
      // UTF-8 (declared or not), named entities of the HTML table, numeric
      // references; &amp; and characters the code page lacks become blanks.
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><p>caf\xC3\xA9 na&iuml;ve caf&#233; "
       "caf&#xE9; A&amp;B \xE2\x80\x9Cq\xE2\x80\x9D &#x3B1;</p>",
       "  caf\xE9 na\xEFve caf\xE9 caf\xE9 A B \x93q\x94   "},
      // An image's description is read, a word apart; other attributes are not.
      {"<p>see<img src=\"harbour.png\" alt=\"the harbour\"/>here<img alt=''/>now</p>",
       " see the harbour here now "},
      // A document that declares Windows-1252 keeps its bytes.
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><p>caf\xE9</p>", "  caf\xE9 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Deliver(MakeBook({c.xhtml})), "Tale " + c.text + " ") << c.xhtml;
  }
  // Documents in spine order, a blank between them.
  EXPECT_EQ(Deliver(MakeBook({"<p>first</p>", "<p>second</p>"}), 3), "Tale  first   second  ");
  EXPECT_TRUE(filter_->readProblem().empty());
}

TEST_F(EpubFilterTest, AnUnreadableBookIsLoggedAndIndexedWithoutWords) {
  env_.SetSetting("debug", "inputlog", env_.Path("input.log").c_str());
  filter_ = MakeFilter(nullptr, kFilterEpub);  // reads the log's path
  const std::string locked = MakeBook(
      {"<p>secret</p>"},
      {ZipMember("META-INF/encryption.xml",
                 "<encryption><EncryptedData><CipherData><CipherReference URI=\"d0.xhtml\"/>"
                 "</CipherData></EncryptedData></encryption>")});
  EXPECT_EQ(Deliver(locked), "");
  EXPECT_EQ(filter_->readProblem(),
            "EPUB reader: EPUB: its content is encrypted (copy protection)");
  EXPECT_EQ(Deliver("PK not really a book"), "");
  EXPECT_EQ(filter_->readProblem(),
            "EPUB reader: EPUB: the ZIP archive is cut short or its end is damaged");
  const std::string log = env_.ReadFile("input.log");
  EXPECT_NE(log.find("EPUB reader unable to read file (Module:10 Group:c2 Location:"),
            std::string::npos)
      << log;
}

// Real books from Debian packages (epub/README.md): the filter finds at least
// 98 % of the words pandoc finds in them.
TEST(EpubFilterBooks, FindsTheWordsOfRealBooks) {
  const std::string folder = QUORVAN_EPUB_BOOKS;
  for (const char* name : {"cxxtest-guide", "project-history.de"}) {
    const std::string book = test::FileBytes(folder + "/" + name + ".epub");
    ASSERT_FALSE(book.empty()) << name;
    std::string text;
    const kits::KitError error =
        EpubFilter::ReadBookText(kits::Bytes(book.data(), book.size()), text);
    EXPECT_TRUE(error.Ok()) << name << ": " << kits::DescribeKitError(error);
    const test::Recall recall =
        test::RecallOf(test::FileBytes(folder + "/" + name + ".words"), text);
    ASSERT_GT(recall.total, 5000) << name;
    EXPECT_GE(recall.Percent(), 98.0) << name << ": " << recall.hits << " of " << recall.total;
  }
}

}  // namespace
}  // namespace quorvan
