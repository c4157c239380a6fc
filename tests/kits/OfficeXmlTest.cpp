// DOCX and ODT documents: the ZIP container and XML parts together.
#include "DocumentBuilders.h"
#include "WordTestSupport.h"
#include "kits/wordproc/OdtReader.h"

namespace quorvan::kits {
namespace {

using namespace testing;

// Each document ends with an empty w:sectPr, which the expected texts show adds nothing.
std::string Body(const std::string& paragraphs) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         paragraphs + "<w:sectPr/></w:body></w:document>";
}
// Every paragraph defines a tab stop in its properties. No expected text contains a tab from it,
// so only w:tab inside a run yields a tab.
std::string P(const std::string& runs) {
  return "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"1\"/></w:tabs></w:pPr>" + runs +
         "</w:p>";
}
std::string R(const std::string& text) {
  return "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}
// [Content_Types].xml is the first member and word/document.xml the last, with any extra parts
// between them; both of these are deflated.
std::string Docx(const std::string& body, std::vector<ZipMember> more = {}) {
  more.insert(more.begin(), {"[Content_Types].xml", "<Types/>", true});
  more.push_back({"word/document.xml", Body(body), true});
  return MakeZip(more);
}

TEST(DocxReader, ExtractsTheDocumentText) {
  // These parts bind w to a different namespace than the body does, yet their text is still
  // expected.
  const std::string header = "<w:hdr xmlns:w=\"x\">" + P(R("Letter head")) + "</w:hdr>";
  const std::string footer = "<w:ftr xmlns:w=\"x\">" + P(R("Page foot")) + "</w:ftr>";
  const std::string notes = "<w:footnotes xmlns:w=\"x\"><w:footnote w:id=\"1\">" + P(R("A note")) +
                            "</w:footnote></w:footnotes>";
  // The cases fix the rules. An empty last paragraph adds no line. Entities are decoded, and
  // characters outside Windows-1252 become '?'. w:tab gives a tab and w:br a line end, and table
  // cells end lines. A field keeps only its result, and w:delText is dropped. Only the mc:Choice
  // copy of a text box counts. Notes come before headers and footers whatever the member order,
  // and a stored footer is read too.
  ExpectTexts(
      {
          {"plain paragraphs", Docx(P(R("Dear reader,")) + P(R("Thank you.")) + P("")),
           "Dear reader,\r\nThank you."},
          {"accented, entities, outside the code page",
           Docx(P(R("caf\xC3\xA9 Z\xC3\xBCrich &amp; &#x20AC; &#20013;"))),
           Cp1252("café Zürich & € ?")},
          {"runs, tabs and breaks",
           Docx(P(R("one") + "<w:r><w:tab/><w:t>two</w:t><w:br/><w:t>three</w:t></w:r>")),
           "one\ttwo\r\nthree"},
          {"table",
           Docx("<w:tbl><w:tr><w:tc>" + P(R("A1")) + "</w:tc><w:tc>" + P(R("B1")) +
                "</w:tc></w:tr></w:tbl>"),
           "A1\r\nB1"},
          {"field: result kept, instruction and deletion left out",
           Docx(P(R("See ") +
                  "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK x "
                  "</w:instrText></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                  R("the site") +
                  "<w:r><w:fldChar "
                  "w:fldCharType=\"end\"/></w:r><w:del><w:r><w:delText>gone</w:delText></w:r></"
                  "w:del>" +
                  "<w:fldSimple w:instr=\"PAGE\">" + R("7") + "</w:fldSimple>")),
           "See the site7"},
          {"text box counted once",
           Docx(P("<mc:AlternateContent><mc:Choice>" + R("boxed") + "</mc:Choice><mc:Fallback>" +
                  R("boxed") + "</mc:Fallback></mc:AlternateContent>")),
           "boxed"},
          {"headers, footers, notes",
           Docx(P(R("Body")), {{"word/header1.xml", header, true},
                               {"word/footer1.xml", footer, false},
                               {"word/footnotes.xml", notes, true}}),
           "Body\r\nA note\r\nLetter head\r\nPage foot"},
      },
      WordFormat::Docx);
}

std::string Content(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content xmlns:office=\"o\" "
         "xmlns:text=\"t\">"
         "<office:automatic-styles><style:style style:name=\"P1\"/></office:automatic-styles>"
         "<office:body><office:text>" +
         body + "</office:text></office:body></office:document-content>";
}
// mimetype is the first member and is stored; styles.xml is added only when styles are given.
std::string Odt(const std::string& body, const std::string& styles = "") {
  std::vector<ZipMember> members = {{"mimetype", "application/vnd.oasis.opendocument.text", false},
                                    {"content.xml", Content(body), true}};
  if (!styles.empty()) members.push_back({"styles.xml", styles, true});
  return MakeZip(members);
}

TEST(OdtReader, ExtractsTheDocumentText) {
  // A master page with a header and a footer; the page number keeps its shown value.
  const std::string styles =
      "<office:document-styles><office:master-styles><style:master-page>"
      "<style:header><text:p>Letter head</text:p></style:header>"
      "<style:footer><text:p>Page <text:page-number>1</text:page-number></text:p></style:footer>"
      "</style:master-page></office:master-styles></office:document-styles>";
  // Runs of spaces and newlines collapse to one space. text:s adds c spaces, or one space without
  // c. An empty paragraph adds no line, and table cells and list items end lines. A field shows
  // its content while tracked deletions are dropped. A space count of 4000000000 is cut to
  // OdtReader::kMaxSpaces.
  ExpectTexts(
      {
          {"paragraphs and headings",
           Odt("<text:h>Title</text:h><text:p>Dear  reader,\n  thanks.</text:p><text:p/>"),
           "Title\r\nDear reader, thanks."},
          {"accented and outside the code page",
           Odt("<text:p>caf\xC3\xA9 Z\xC3\xBCrich &#x4E2D;</text:p>"), Cp1252("café Zürich ?")},
          {"spans, spaces, tabs, breaks",
           Odt("<text:p>a<text:span>b</text:span><text:s "
               "text:c=\"3\"/>c<text:tab/>d<text:line-break/>e<text:s/>f</text:p>"),
           "ab   c\td\r\ne f"},
          {"table and list",
           Odt("<table:table><table:table-row><table:table-cell><text:p>A1</text:p></"
               "table:table-cell>"
               "<table:table-cell><text:p>B1</text:p></table:table-cell></table:table-row></"
               "table:table>"
               "<text:list><text:list-item><text:p>item</text:p></text:list-item></text:list>"),
           "A1\r\nB1\r\nitem"},
          {"field shows its value; tracked deletion left out",
           Odt("<text:tracked-changes><text:changed-region><text:deletion><text:p>gone</text:p></"
               "text:deletion>"
               "</text:changed-region></text:tracked-changes><text:p>Date: "
               "<text:date>2026-01-02</text:date></text:p>"),
           "Date: 2026-01-02"},
          {"headers and footers", Odt("<text:p>Body</text:p>", styles),
           "Body\r\nLetter head\r\nPage 1"},
          {"huge space count is capped", Odt("<text:p>a<text:s text:c=\"4000000000\"/>b</text:p>"),
           "a" + std::string(OdtReader::kMaxSpaces, ' ') + "b"},
      },
      WordFormat::Odt);
}

// Notes, comments, drawings and symbols sit inside a paragraph without being
// part of the words around them: each must end the word before and after it.
TEST(OfficeXml, KeepsNotesCommentsDrawingsAndSymbolsApartFromTheirWords) {
  // A note's citation and body, a comment's text, and a frame's title and description are each set
  // off by spaces. A paragraph inside a note, comment or text box ends a line, so the words after
  // it start a new one. The comment's creator and dates give no text.
  ExpectTexts(
      {
          {"note citation and body",
           Odt("<text:p>aprs<text:note text:note-class=\"footnote\"><text:note-citation>1"
               "</text:note-citation><text:note-body><text:p>Web note</text:p></text:note-body>"
               "</text:note>pass</text:p>"),
           "aprs 1 Web note\r\npass"},
          {"comment: text apart, author and date left out",
           Odt("<text:p>see<office:annotation><dc:creator>Mihm</dc:creator>"
               "<dc:date>2010-01-02T10:00:00</dc:date><meta:date-string>01/02/2010"
               "</meta:date-string><text:p>we agree</text:p></office:annotation>here</text:p>"),
           "see we agree\r\nhere"},
          {"picture title and description",
           Odt("<text:p>function<draw:frame draw:name=\"f1\"><draw:object/><svg:title>T"
               "</svg:title><svg:desc>formule</svg:desc></draw:frame>could</text:p>"),
           "function T formule could"},
          {"text box inside a paragraph",
           Odt("<text:p>a<draw:frame><draw:text-box><text:p>boxed</text:p></draw:text-box>"
               "</draw:frame>b</text:p>"),
           "a boxed\r\nb"},
      },
      WordFormat::Odt);
  // Builds a run holding one w:sym with the given font and hex code.
  const auto sym = [](const char* font, const char* code) {
    return std::string("<w:r><w:sym w:font=\"") + font + "\" w:char=\"" + code + "\"/></w:r>";
  };
  // The expected bytes show F0B4 as 0xD7 and F0D3 as 0xA9, the second with the font named in lower
  // case. They show F061 as '?' and F0FF as a blank. Under Arial, 00E9 is 0xE9 itself, and the
  // unparsable code zz is a blank.
  ExpectTexts(
      {
          {"symbol without a mapping is a blank",
           Docx(P(R("visual") + sym("Wingdings", "F0E0") + R("js"))), "visual js"},
          {"Symbol font glyphs through its mapping",
           Docx(P(R("a") + sym("Symbol", "F0B4") + R("b") + sym("symbol", "F0D3") +
                  sym("Symbol", "F061") + sym("Symbol", "F0FF"))),
           "a\xD7"
           "b\xA9? "},
          {"a code outside the private-use places stands for itself; a bad code is a blank",
           Docx(P(R("caf") + sym("Arial", "00E9") + R("x") + sym("Arial", "zz") + R("y"))),
           "caf\xE9x y"},
      },
      WordFormat::Docx);
}

TEST(OfficeXml, RefusesBrokenContainersAndParts) {
  const std::string good = Docx(P(R("text")));
  // 5000 unclosed w:p elements; the test expects the depth limit to be reported, not the missing
  // end tags.
  std::string deep = "<w:document>";
  for (int i = 0; i < 5000; ++i) deep += "<w:p>";
  // The broken ZIP overwrites the last 22 bytes, which is exactly the end record MakeZip writes
  // with an empty comment, and halving the file loses that record too. A ZIP with no known part is
  // reported by the Input module as UnknownFormat.
  ExpectErrors(
      {
          {"broken ZIP", good.substr(0, good.size() - 22) + std::string(22, 'x'), KitModule::Input,
           KitStep::ZipEndRecord},
          {"truncated file", good.substr(0, good.size() / 2), KitModule::Input,
           KitStep::ZipEndRecord},
          {"ZIP of something else", MakeZip({{"readme.txt", "hello", true}}), KitModule::Input,
           KitStep::UnknownFormat},
          {"bad XML", MakeZip({{"word/document.xml", "<w:document><w:p></w:document>", true}}),
           KitModule::Docx, KitStep::XmlSyntax},
          {"XML nested past the limit", MakeZip({{"word/document.xml", deep, true}}),
           KitModule::Docx, KitStep::XmlDepth},
          {"DOCTYPE in content.xml",
           MakeZip({{"content.xml", "<!DOCTYPE x [<!ENTITY a 'b'>]><x/>", true}}), KitModule::Odt,
           KitStep::XmlDoctype},
          {"member past the ceiling", Docx(P(R(std::string(3u << 20, 'z')))), KitModule::Docx,
           KitStep::ZipCeiling},
          {"member lying about its size",
           MakeZip({{"word/document.xml", Body(P(R(std::string(3u << 20, 'z')))), true, 100}}),
           KitModule::Docx, KitStep::ZipCeiling},
          {"parts past their total",
           [] {
             // Each part is 900 << 10 = 921600 bytes plus its tags, under the 1 MiB member limit,
             // but three of them together pass the 2097152-byte total.
             const std::string part = "<w:hdr>" + std::string(900u << 10, ' ') + "</w:hdr>";
             return Docx(P(R("x")), {{"word/header1.xml", part},
                                     {"word/header2.xml", part},
                                     {"word/footer1.xml", part}});
           }(),
           KitModule::Docx, KitStep::ZipCeiling},
      },
      [] {
        WordLimits limits;
        // 3u << 20 bytes of z is 3 MiB, over this 1 MiB member limit. The lying member still trips
        // the ceiling even though its headers declare 100 bytes.
        limits.maxMemberBytes = 1u << 20;
        limits.maxPartsBytes = 2u << 20;
        return limits;
      }());
}

}  // namespace
}  // namespace quorvan::kits
