/*
 * Tests the PDF kit's text reader from end to end. Each test builds a file with PdfBuilder (and
 * PdfEncryption when encrypted), runs it through ReadPdfText into a TextSink, and compares the
 * error step and the text. Some tests call lower-level pieces directly: LzwDecode, ReadCffEncoding
 * and PdfDocument. The cases cover locating objects in damaged files, incremental updates, filters
 * and predictors, encodings and ToUnicode maps, inferred word and line breaks, limits and
 * refusals, encryption, and byte-level damage. The last test checks word recall against real
 * documents on disk. Most tests are tables of named cases, so a failure names its case.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "PdfBuilder.h"
#include "common/WordRecall.h"
#include "kits/pdf/PdfDocument.h"
#include "kits/pdf/PdfFilters.h"
#include "kits/pdf/PdfFontProgram.h"
#include "kits/pdf/PdfReader.h"

namespace quorvan::kits {
namespace {

using testing::PdfBuilder;

struct Outcome {
  KitError error;
  std::string text;
};

// Default limits are the kit's own. The sink's text is returned even on failure, so refusals can
// also be checked to yield nothing.
Outcome Read(const std::string& file, const pdf::PdfLimits& limits = {}) {
  TextSink sink;
  const KitError error = ReadPdfText(Bytes(file.data(), file.size()), sink, limits);
  return {error, sink.Take()};
}

// The text with its line ends as blanks, for comparing words and spaces.
std::string Flat(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

const char* kHello = "BT /F1 12 Tf 72 700 Td (Hello World) Tj ET";

TEST(PdfReader, ReadsEveryWayOfFindingTheObjects) {
  PdfBuilder hello = PdfBuilder::OnePage(kHello);
  const std::string classic = hello.Classic();
  // A damaged table: every offset points at the wrong place.
  std::string shifted = classic;
  // Each row whose first seven digits are zero gets its eighth (hundreds) digit overwritten with
  // 1: 0000000015 becomes 0000000115, and 0000000250 becomes 0000000150. The free row 0 changes
  // too.
  for (std::size_t at = shifted.find("\n0000000"); at != std::string::npos;
       at = shifted.find("\n0000000", at + 1)) {
    shifted[at + 8] = '1';
  }
  // No cross-reference or trailer at all, only the objects.
  const std::string noTable = classic.substr(0, classic.find("xref\n"));
  // A /Length that lies, and one given by an indirect object.
  PdfBuilder wrongLength = hello;
  // A /Length of 9 is shorter than the content, and the expected full text requires the stream's
  // end to be found from endstream.
  wrongLength.Object(4, std::string("<< /Length 9 >>\nstream\n") + kHello + "\nendstream");
  PdfBuilder indirectLength = hello;
  indirectLength.Object(4, std::string("<< /Length 6 0 R >>\nstream\n") + kHello + "\nendstream");
  // Object 6 holds the content's length as a plain integer for the /Length reference.
  indirectLength.Object(6, std::to_string(std::string(kHello).size()));
  const std::map<std::string, std::string> files = {
      {"classic table", classic},
      {"cross-reference stream and object stream", hello.Compressed(9)},
      {"offsets wrong", shifted},
      {"no table", noTable},
      {"wrong length", wrongLength.Classic()},
      {"indirect length", indirectLength.Classic()},
  };
  for (const auto& [name, file] : files) {
    const Outcome outcome = Read(file);
    EXPECT_TRUE(outcome.error.Ok()) << name << ": " << DescribeKitError(outcome.error);
    EXPECT_EQ(outcome.text, "Hello World") << name;
  }
}

TEST(PdfReader, TheNewestIncrementalUpdateWins) {
  PdfBuilder document = PdfBuilder::OnePage("BT /F1 12 Tf 72 700 Td (Draft wording) Tj ET");
  const std::string original = document.Classic();
  const std::string content = "BT /F1 12 Tf 72 700 Td (Final wording) Tj ET";
  // The update replaces only object 4. The original table stays behind it, reached through /Prev.
  const std::string updated =
      document.AppendUpdate(original, {{4, "<< /Length " + std::to_string(content.size()) +
                                               " >>\nstream\n" + content + "\nendstream"}});
  EXPECT_EQ(Read(original).text, "Draft wording");
  const Outcome outcome = Read(updated);
  EXPECT_TRUE(outcome.error.Ok());
  EXPECT_EQ(outcome.text, "Final wording");
}

TEST(PdfReader, DecodesEachStreamFilterAndPredictor) {
  // The 300 x's sit in a content-stream comment, so they produce no text but make the data span
  // many 16-byte predictor rows.
  const std::string content =
      std::string(kHello) + "\n% padding to fill several rows " + std::string(300, 'x') + "\n";
  struct Case {
    const char* name;
    std::string entries;
    std::string data;
  };
  const Case cases[] = {
      {"Flate", "/Filter /FlateDecode", testing::Flate(content)},
      {"LZW", "/Filter /LZWDecode", testing::LzwLiteral(content)},
      {"ASCIIHex", "/Filter /ASCIIHexDecode", testing::AsciiHex(content)},
      {"ASCII85", "/Filter /ASCII85Decode", testing::Ascii85(content)},
      {"RunLength", "/Filter /RunLengthDecode", testing::RunLength(content)},
      {"abbreviated names in an array", "/Filter [/A85 /Fl]",
       testing::Ascii85(testing::Flate(content))},
      {"PNG predictors", "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 16 >>",
       testing::Flate(testing::PngPredict(content, 16))},
      {"TIFF predictor", "/Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 16 >>",
       testing::Flate(testing::TiffPredict(content, 16))},
  };
  for (const Case& c : cases) {
    // The empty content from OnePage is replaced by this case's encoded stream as object 4.
    PdfBuilder document = PdfBuilder::OnePage("");
    document.Stream(4, c.entries, c.data);
    const Outcome outcome = Read(document.Classic());
    EXPECT_TRUE(outcome.error.Ok()) << c.name;
    EXPECT_EQ(outcome.text, "Hello World") << c.name;
  }
}

TEST(PdfReader, LzwUsesItsDictionaryAndEarlyChange) {
  // The classic example: "-----A---B" as the codes 256 45 258 258 65 259 66 257.
  const std::string encoded = "\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01";
  std::string out;
  // The third argument is the output ceiling: 1000 leaves room for the 10 decoded bytes, while 5
  // does not and yields Ceiling.
  EXPECT_EQ(pdf::LzwDecode(encoded, true, 1000, out), pdf::DecodeStatus::Ok);
  EXPECT_EQ(out, "-----A---B");
  EXPECT_EQ(pdf::LzwDecode(encoded, true, 5, out), pdf::DecodeStatus::Ceiling);
}

TEST(PdfReader, MapsCodesThroughEncodingsDifferencesAndToUnicode) {
  // bfchar maps <01> to H and <02> to two characters, f and i. bfrange maps <10> to <12> onto
  // consecutive letters from a, and <20> and <21> onto the two entries of an array.
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "2 beginbfchar <01> <0048> <02> <00660069> endbfchar\n"
      "2 beginbfrange <10> <12> <0061> <20> <21> [<00DC> <00DF>] endbfrange\n"
      "endcmap end end";
  struct Case {
    const char* name;
    std::string font;
    std::string shown;
    std::string expected;  // Windows-1252
  };
  // Octal escapes in the shown strings are font codes. In the Differences case, codes 65, 66 and
  // 67 take the first three names and 70 and 71 the last two, so "ABC FG" reads as é, ü, "fi", a
  // blank, ß and '?' for Gamma.
  const Case cases[] = {
      {"WinAnsi", "<< /Subtype /Type1 /Encoding /WinAnsiEncoding >>", "(caf\\351 \\200 \\223)",
       "caf\xE9 \x80 \x93"},
      {"MacRoman", "<< /Subtype /Type1 /Encoding /MacRomanEncoding >>", "(caf\\216 \\245)",
       "caf\xE9 \x95"},
      {"Standard's quotes", "<< /Subtype /Type1 >>", "(it\\047s \\140q\\047)", "it\x92s \x91q\x92"},
      {"Differences",
       "<< /Subtype /Type1 /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /eacute "
       "/uni00FC /f_i 70 /germandbls /Gamma] >> >>",
       "(ABC FG)",
       "\xE9\xFC"
       "fi \xDF?"},
      {"numeric glyph names", "<< /Subtype /Type3 /Encoding << /Differences [1 /a97 /g66] >> >>",
       "<0102>", "aB"},
      {"digits named by themselves",
       "<< /Subtype /Type3 /Encoding << /Differences [1 /1 /2 /one] >> >>", "<010203>", "121"},
      // Greek letters the code page lacks come out as '?', which parts words
      // ("d" for a delta would be a word the page does not hold).
      {"the Symbol font's own encoding", "<< /Subtype /Type1 /BaseFont /Symbol >>",
       "(d1 \\261 2\\2603 a=b)",
       "?1 \xB1 2\xB0"
       "3 ?=?"},
      {"the Dingbats font's glyphs are no letters", "<< /Subtype /Type1 /BaseFont /ZapfDingbats >>",
       "(4)", ""},
      {"ToUnicode, bfchar and bfrange", "<< /Subtype /TrueType /ToUnicode 6 0 R >>",
       "<01 10 11 12 02 20 21>", "Habcfi\xDC\xDF"},
      {"Identity-H with ToUnicode",
       "<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode 7 0 R /DescendantFonts [<< /Subtype "
       "/CIDFontType2 /DW 500 >>] >>",
       "<0003 0104 2000>", "\xC4p\x80"},
  };
  // Two-byte codes: 0003 maps to Ä, 0104 to p, and 2000 to the euro sign, which Windows-1252
  // writes as 0x80.
  const std::string identityMap =
      "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "3 beginbfchar <0003> <00C4> <0104> <0070> <2000> <20AC> endbfchar endcmap";
  for (const Case& c : cases) {
    PdfBuilder document =
        PdfBuilder::OnePage("BT /F1 10 Tf 10 10 Td " + c.shown + " Tj ET", c.font);
    // Objects 6 and 7 are added for every case, and only the fonts that name them use them.
    document.Stream(6, "", toUnicode);
    document.Stream(7, "", identityMap);
    const Outcome outcome = Read(document.Classic());
    EXPECT_TRUE(outcome.error.Ok()) << c.name;
    EXPECT_EQ(outcome.text, c.expected) << c.name;
  }
}

TEST(PdfReader, InfersWordAndLineBreaksFromPositions) {
  // Helvetica-like widths: every glyph 500/1000 of the font size wide.
  const std::string font = "<< /Subtype /Type1 /FirstChar 32 /LastChar 126 /Widths [" + [] {
    std::string w;
    for (int i = 32; i <= 126; ++i) w += "500 ";
    return w;
  }() + "] /Encoding /WinAnsiEncoding >>";
  struct Case {
    const char* name;
    const char* content;
    const char* expected;
  };
  // At size 10 every glyph advances 5 units, so "(ab) Tj" ends 10 units from the line start. "10 0
  // Td" starts "cd" exactly there, while "14 0 Td" leaves 4 units, a word break. In TJ, -300 moves
  // 3 units right and 80 moves 0.8 back. With the cm scale of 2 and size 5, "ab" ends at 5 text
  // units, where "5 0 Td" starts "cd".
  const Case cases[] = {
      {"a wide TJ gap is a word break", "BT /F1 10 Tf [(one)-300(two)] TJ ET", "one two"},
      {"kerning stays inside the word", "BT /F1 10 Tf [(W)80(ord)-40(s)] TJ ET", "Words"},
      {"strings that abut are one word", "BT /F1 10 Tf (ab) Tj 10 0 Td (cd) Tj ET", "abcd"},
      {"a move along the line is a gap", "BT /F1 10 Tf (ab) Tj 14 0 Td (cd) Tj ET", "ab cd"},
      {"a new line", "BT /F1 10 Tf 14 TL (first) Tj T* (second) Tj ET", "first\r\nsecond"},
      {"a new line by Td in another text block",
       "BT /F1 10 Tf 72 700 Td (upper) Tj ET BT /F1 10 Tf 72 686 Td (lower) Tj ET",
       "upper\r\nlower"},
      {"a hyphenated line end joins the word",
       "BT /F1 10 Tf 72 700 Td (docu-) Tj 0 -12 Td (ment) Tj ET", "document"},
      {"a hyphen inside a line stays", "BT /F1 10 Tf (well-known) Tj ET", "well-known"},
      {"a scaled matrix keeps the glyphs together",
       "q 2 0 0 2 0 0 cm BT /F1 5 Tf 1 0 0 1 10 10 Tm (ab) Tj 5 0 Td (cd) Tj ET Q", "abcd"},
      {"the ' operator moves to the next line", "BT /F1 10 Tf 12 TL (one) Tj (two) ' ET",
       "one\r\ntwo"},
      {"a raised figure after a gap is a word of its own",
       "BT /F1 10 Tf [(x)-50] TJ 4 Ts [(2)-50] TJ 0 Ts (y) Tj ET", "x 2 y"},
      {"a subscript set close to its letter stays with it", "BT /F1 10 Tf (c) Tj -3 Ts (0) Tj ET",
       "c0"},
      {"rotated text is read along its direction",
       "BT /F1 10 Tf 0 1 -1 0 300 100 Tm [(up)(ward)-400(bound)] TJ ET", "upward bound"},
      {"a move back beside a large letter is a gap",
       "BT /F1 10 Tf 64 600 Td (Normal) Tj ET BT /F1 150 Tf 35 632 Td (A) Tj ET", "Normal A"},
      {"a smaller raised letter set back into a logo stays in it",
       "BT /F1 10 Tf 72 700 Td (L) Tj ET BT /F1 7 Tf 73.4 702 Td (A) Tj ET "
       "BT /F1 10 Tf 76.5 700 Td (TeX) Tj ET",
       "LATeX"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Read(PdfBuilder::OnePage(c.content, font).Classic());
    EXPECT_TRUE(outcome.error.Ok()) << c.name;
    EXPECT_EQ(outcome.text, c.expected) << c.name;
  }
}

TEST(PdfReader, TakesTheStandardFontsOwnWidthsWhenAFontGivesNone) {
  // A line written in pieces, each placed where the standard font's metrics
  // end the one before (as producers of such files place them), or a gap
  // of a few units after it.
  struct Case {
    const char* baseFont;
    const char* content;
    const char* expected;
  };
  // Courier at 12 advances 7.2 units a glyph. A Td of 28.8 after "res" leaves 7.2 units, one
  // glyph's width, and that case expects a break.
  const Case cases[] = {
      // Courier: 0.6 em a glyph, "res" 21.6 units at 12.
      {"Courier", "BT /F1 12 Tf 72 700 Td (res) Tj 21.6 0 Td (ponse) Tj ET", "response"},
      {"Courier-Bold", "BT /F1 12 Tf 72 700 Td [(res)600] TJ 21.6 0 Td (ponse) Tj ET", "response"},
      {"ABCDEF+CourierNewPSMT", "BT /F1 12 Tf 72 700 Td (res) Tj 21.6 0 Td (ponse) Tj ET",
       "response"},
      {"Courier", "BT /F1 12 Tf 72 700 Td (res) Tj 28.8 0 Td (ponse) Tj ET", "res ponse"},
      // Wide and narrow letters at 10: "Wm" 17.77 units in Helvetica, "il" 4.44.
      {"Helvetica", "BT /F1 10 Tf 72 700 Td (Wm) Tj 17.77 0 Td (ix) Tj ET", "Wmix"},
      {"Helvetica-Oblique", "BT /F1 10 Tf 72 700 Td (Wm) Tj 17.77 0 Td (ix) Tj ET", "Wmix"},
      {"Helvetica", "BT /F1 10 Tf 72 700 Td (il) Tj 7.44 0 Td (ly) Tj ET", "il ly"},
      {"Arial-BoldMT", "BT /F1 10 Tf 72 700 Td (Wm) Tj 18.33 0 Td (ix) Tj ET", "Wmix"},
      {"Times-Bold", "BT /F1 10 Tf 72 700 Td (Wm) Tj 18.33 0 Td (ix) Tj ET", "Wmix"},
      {"Times-Italic", "BT /F1 10 Tf 72 700 Td (Wm) Tj 15.55 0 Td (ix) Tj ET", "Wmix"},
  };
  for (const Case& c : cases) {
    const std::string font = std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                             c.baseFont + " /Encoding /WinAnsiEncoding >>";
    const Outcome outcome = Read(PdfBuilder::OnePage(c.content, font).Classic());
    EXPECT_TRUE(outcome.error.Ok()) << c.baseFont;
    EXPECT_EQ(outcome.text, c.expected) << c.baseFont << ": " << c.content;
  }
}

TEST(PdfReader, ReadsPagesInOrderWithInheritedResourcesAndForms) {
  PdfBuilder document;
  document.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The font lives in the tree's root; the pages inherit it. Page order is
  // the tree's order, not the object numbers'.
  document.Object(2,
                  "<< /Type /Pages /Kids [10 0 R 3 0 R] /Count 3 /Resources << /Font << /F1 5 0 "
                  "R >> /XObject << /X1 8 0 R >> >> >>");
  // Object 10 lists the root, object 2, among its kids, so the tree has a cycle. The expected text
  // still holds "first" only once.
  document.Object(10, "<< /Type /Pages /Parent 2 0 R /Kids [11 0 R 2 0 R] /Count 1 >>");
  document.Object(11, "<< /Type /Page /Parent 10 0 R /Contents [12 0 R 13 0 R] >>");
  // One content stream split between an operator's operands and the operator.
  document.Stream(12, "", "BT /F1 10 Tf (first)");
  document.Stream(13, "", "Tj ET");
  document.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  document.Stream(4, "", "BT /F1 10 Tf (second) Tj ET q /X1 Do Q");
  document.Object(5, "<< /Subtype /Type1 /Encoding /WinAnsiEncoding >>");
  // A form drawing text and another form, and a form that draws itself.
  document.Stream(8,
                  "/Type /XObject /Subtype /Form /Resources << /Font << /F1 5 0 R >> "
                  "/XObject << /X2 9 0 R >> >>",
                  "BT /F1 10 Tf 0 -100 Td (form) Tj ET /X2 Do");
  // Form 9's /X2 is form 9 itself.
  document.Stream(9,
                  "/Type /XObject /Subtype /Form /Resources << /Font << /F1 5 0 R >> "
                  "/XObject << /X2 9 0 R >> >>",
                  "BT /F1 10 Tf 0 -200 Td (nested) Tj ET /X2 Do");
  const Outcome outcome = Read(document.Classic());
  EXPECT_TRUE(outcome.error.Ok()) << DescribeKitError(outcome.error);
  const std::string flat = Flat(outcome.text);
  // The self-drawing form is cut at the nesting limit: "nested" comes a
  // bounded number of times.
  EXPECT_EQ(flat.substr(0, 37), "first second form nested nested neste");
  // The bound holds the repeats to what a nesting limit allows rather than to an endless output.
  EXPECT_LE(flat.size(), 400u);
}

TEST(PdfReader, SkipsInlineImagesWhoseDataLooksLikeOperators) {
  // Between ID and EI, the four bytes of image data and what follows look like a string, Tj, ")",
  // "]" and ">>". The expected "before after" shows none of them became text.
  const Outcome outcome = Read(
      PdfBuilder::OnePage("BT /F1 10 Tf (before) Tj ET BI /W 4 /H 1 /BPC 8 /CS /G ID (junk) Tj ) ] "
                          ">> EI BT /F1 10 Tf 0 -20 Td (after) Tj ET")
          .Classic());
  EXPECT_TRUE(outcome.error.Ok());
  EXPECT_EQ(Flat(outcome.text), "before after");
}

TEST(PdfReader, ReportsEachLimitAndEachRefusal) {
  // Four mebibytes of blanks compress to little but inflate past the 1 MiB ceiling below. Under
  // default limits the same file reads (checked at the end).
  const std::string bomb = testing::Flate(std::string(4 << 20, ' ') + kHello);
  PdfBuilder bombDocument = PdfBuilder::OnePage("");
  bombDocument.Stream(4, "/Filter /FlateDecode", bomb);
  std::string deep = "BT /F1 10 Tf ";
  // One hundred nested arrays, inside the TJ operand, to reach the depth limit.
  deep += std::string(100, '[') + std::string(100, ']') + " TJ ET";
  pdf::PdfLimits small;
  small.maxStreamBytes = 1 << 20;
  small.maxOperations = 1000;
  small.maxObjects = 50;
  std::string manyOperations;
  // 600 pairs make 1200 operators, above the ceiling of 1000.
  for (int i = 0; i < 600; ++i) manyOperations += "q Q ";
  PdfBuilder manyObjects = PdfBuilder::OnePage(kHello);
  // Objects 10 to 79 add 70 objects to OnePage's five, 75 in all, above the limit of 50.
  for (int n = 10; n < 80; ++n) manyObjects.Object(n, "null");
  struct Case {
    const char* name;
    std::string file;
    KitStep step;
  };
  const Case cases[] = {
      {"decompression bomb", bombDocument.Classic(), KitStep::PdfStreamCeiling},
      {"nesting", PdfBuilder::OnePage(deep).Classic(), KitStep::PdfDepth},
      {"operators", PdfBuilder::OnePage(manyOperations).Classic(), KitStep::PdfWorkCeiling},
      {"objects", manyObjects.Classic(), KitStep::PdfObjectCeiling},
      {"encryption without /O and /U",
       PdfBuilder::OnePage(kHello).Classic("/Encrypt << /Filter /Standard /V 1 /R 2 >>"),
       KitStep::PdfEncrypted},
      {"not a PDF", "Hello, this is plain text", KitStep::UnknownFormat},
      {"no catalog", "%PDF-1.4\n1 0 obj\n<< /Type /Font >>\nendobj\n", KitStep::PdfStructure},
      {"no page tree",
       "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
       "2 0 obj\n42\nendobj\ntrailer << /Root 1 0 R >>\n",
       KitStep::PdfPages},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Read(c.file, small);
    EXPECT_EQ(outcome.error.Step(), c.step) << c.name << ": " << DescribeKitError(outcome.error);
    // Every refusal is also checked to carry the Pdf module code.
    EXPECT_EQ(outcome.error.Module(), static_cast<unsigned>(KitModule::Pdf)) << c.name;
  }
  // The same documents within the default limits read.
  EXPECT_EQ(Read(bombDocument.Classic()).text, "Hello World");
  EXPECT_TRUE(Read(PdfBuilder::OnePage(manyOperations + kHello).Classic()).error.Ok());
}

using Cipher = testing::PdfEncryption::Cipher;

// A one-page document encrypted by `encryption`: its content stream (object
// 4) and an information dictionary (object 7) titled "Quarterly report". In
// a classic file the /Encrypt dictionary is object 6; packed, the objects sit
// in an encrypted object stream (object 9) and the cross-reference stream
// carries the dictionary itself. contentEntries and content replace the
// encrypted content stream when given.
std::string EncryptedDocument(const testing::PdfEncryption& encryption, bool packed,
                              const std::string& dictionaryExtra = "",
                              const std::string& contentEntries = "",
                              const std::string* content = nullptr) {
  PdfBuilder document = PdfBuilder::OnePage("");
  // By default the content is kHello encrypted under object 4's key.
  document.Stream(4, contentEntries, content ? *content : encryption.Encrypt(4, kHello));
  if (packed) {
    document.Object(7, "<< /Title (Quarterly report) >>");  // encrypted with its object stream
    // The seal callback encrypts the whole pack under object 9's key, so the Title inside it is
    // decrypted with the pack.
    return document.Compressed(
        9, encryption.TrailerEntries(encryption.Dictionary(dictionaryExtra)) + " /Info 7 0 R",
        [&encryption](int number, const std::string& data) {
          return encryption.Encrypt(number, data);
        });
  }
  // In the classic form the Title is a hexadecimal string encrypted under object 7's own key.
  document.Object(6, encryption.Dictionary(dictionaryExtra));
  document.Object(7, "<< /Title " + encryption.HexString(7, "Quarterly report") + " >>");
  return document.Classic(encryption.TrailerEntries("6 0 R") + " /Info 7 0 R");
}

// Object 7's /Title as the document hands it out ("" when it does not open).
std::string TitleOf(const std::string& file) {
  // An open failure gives "", so a file that opens but loses the Title and one that does not open
  // compare the same way.
  pdf::PdfDocument document(file, pdf::PdfLimits{});
  if (document.Open().failed()) return "";
  const pdf::PdfObject info = document.Resolve(pdf::PdfObject::MakeRef(7, 0));
  return document.Get(info.Dict(), "Title").text;
}

TEST(PdfReader, DecryptsEachRevisionOfTheStandardSecurityHandler) {
  struct Case {
    const char* name;
    Cipher cipher;
    bool encryptMetadata;
  };
  const Case cases[] = {
      {"RC4 40-bit, revision 2", Cipher::Rc4Bits40, true},
      {"RC4 128-bit, revision 3", Cipher::Rc4Bits128, true},
      {"AES-128, revision 4", Cipher::Aes128, true},
      {"AES-128, revision 4, metadata in the clear", Cipher::Aes128, false},
      {"AES-256, revision 6", Cipher::Aes256, true},
  };
  for (const Case& c : cases) {
    // The empty password lets the document open without one.
    const testing::PdfEncryption encryption(c.cipher, "", c.encryptMetadata);
    // Packed, and packed with every offset wrong, so that the objects and
    // the cross-reference stream's dictionary (which holds /Encrypt and /ID,
    // in the clear) are found by a scan of the file.
    const std::string packed = EncryptedDocument(encryption, true);
    const std::map<std::string, std::string> files = {
        {"classic", EncryptedDocument(encryption, false)},
        {"packed", packed},
        {"packed, offsets wrong", "%PDF-1.7\n" + packed},
    };
    for (const auto& [form, file] : files) {
      const Outcome outcome = Read(file);
      EXPECT_TRUE(outcome.error.Ok())
          << c.name << ", " << form << ": " << DescribeKitError(outcome.error);
      EXPECT_EQ(outcome.text, "Hello World") << c.name << ", " << form;
      EXPECT_EQ(TitleOf(file), "Quarterly report") << c.name << ", " << form;
    }
  }
  // A stream that names the identity crypt filter is read as it stands.
  const testing::PdfEncryption aes(Cipher::Aes128);
  const std::string clear = kHello;
  // With /Crypt naming /Identity, the content is stored unencrypted while the file itself is
  // encrypted.
  EXPECT_EQ(Read(EncryptedDocument(aes, false, "",
                                   "/Filter /Crypt /DecodeParms << /Name /Identity >>", &clear))
                .text,
            "Hello World");
}

TEST(PdfReader, ResolvesCryptFiltersWrittenAsObjectsOfTheirOwn) {
  // The crypt filter dictionary, a filter in it, or a filter's method may
  // each be an indirect object (added here by an update: objects 8 and 9).
  struct Case {
    const char* name;
    const char* extra;
    std::map<int, std::string> objects;
  };
  const Case cases[] = {
      {"/CF an object", "/CF 8 0 R", {{8, "<< /StdCF << /CFM /METHOD >> >>"}}},
      {"a filter an object", "/CF << /StdCF 8 0 R >>", {{8, "<< /CFM /METHOD >>"}}},
      {"a method an object",
       "/CF << /StdCF 8 0 R >>",
       {{8, "<< /CFM 9 0 R /Length 9 0 R >>"}, {9, "/METHOD"}}},
  };
  for (const auto& [cipher, method] :
       {std::pair{Cipher::Aes128, "AESV2"}, std::pair{Cipher::Aes256, "AESV3"}}) {
    const testing::PdfEncryption encryption(cipher);
    for (const Case& c : cases) {
      std::map<int, std::string> objects = c.objects;
      // METHOD in a case body is replaced with the cipher's method name, AESV2 or AESV3.
      for (auto& [number, body] : objects) {
        const std::size_t at = body.find("METHOD");
        if (at != std::string::npos) body.replace(at, 6, method);
      }
      // A builder with no objects appends objects 8 and 9 as an update, while c.extra adds the /CF
      // entries that refer to them.
      const std::string file =
          PdfBuilder().AppendUpdate(EncryptedDocument(encryption, false, c.extra), objects);
      const Outcome outcome = Read(file);
      EXPECT_TRUE(outcome.error.Ok())
          << method << ", " << c.name << ": " << DescribeKitError(outcome.error);
      EXPECT_EQ(outcome.text, "Hello World") << method << ", " << c.name;
      EXPECT_EQ(TitleOf(file), "Quarterly report") << method << ", " << c.name;
    }
  }
}

TEST(PdfReader, RefusesADocumentThatNeedsAPassword) {
  for (const Cipher cipher :
       {Cipher::Rc4Bits40, Cipher::Rc4Bits128, Cipher::Aes128, Cipher::Aes256}) {
    const Outcome outcome =
        Read(EncryptedDocument(testing::PdfEncryption(cipher, "secret"), false));
    EXPECT_EQ(outcome.error.Step(), KitStep::PdfPassword) << static_cast<int>(cipher);
    EXPECT_EQ(DescribeKitError(outcome.error), "PDF: it is protected by a password");
    EXPECT_EQ(outcome.text, "");
  }
}

TEST(PdfReader, RefusesADamagedOrUnknownEncryption) {
  const testing::PdfEncryption rc4(Cipher::Rc4Bits128);
  const testing::PdfEncryption aes(Cipher::Aes128);
  const testing::PdfEncryption aes256(Cipher::Aes256);
  const std::string hello = PdfBuilder::OnePage(kHello).Classic();
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"short /O", EncryptedDocument(rc4, false, "/O <0011223344>")},
      {"short /U", EncryptedDocument(rc4, false, "/U <00>")},
      {"/U not a string", EncryptedDocument(rc4, false, "/U 42")},
      {"unknown revision", EncryptedDocument(rc4, false, "/R 7")},
      {"revision 1", EncryptedDocument(rc4, false, "/R 1")},
      {"unknown version", EncryptedDocument(rc4, false, "/V 3")},
      {"/Length 0", EncryptedDocument(rc4, false, "/Length 0")},
      {"/Length 4096", EncryptedDocument(rc4, false, "/Length 4096")},
      {"/Length past any integer", EncryptedDocument(rc4, false, "/Length 99999999999999999999")},
      {"another handler", EncryptedDocument(aes, false, "/Filter /Adobe.PubSec")},
      {"unknown crypt method", EncryptedDocument(aes, false, "/CF << /StdCF << /CFM /Magic >> >>")},
      {"stream filter not defined", EncryptedDocument(aes, false, "/StmF /Missing")},
      {"revision 6, short /U", EncryptedDocument(aes256, false, "/U <0011>")},
      {"revision 6, short /UE", EncryptedDocument(aes256, false, "/UE <0011>")},
      {"revision 6 with version 4", EncryptedDocument(aes256, false, "/V 4")},
      {"a missing /Encrypt object", PdfBuilder::OnePage(kHello).Classic("/Encrypt 99 0 R")},
      {"/Encrypt a string", PdfBuilder::OnePage(kHello).Classic("/Encrypt (secret)")},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Read(c.file);
    EXPECT_EQ(outcome.error.Step(), KitStep::PdfEncrypted)
        << c.name << ": " << DescribeKitError(outcome.error);
  }
}

TEST(PdfReader, KeepsAesTextWhosePaddingOrLengthIsWrong) {
  const testing::PdfEncryption aes(Cipher::Aes128);
  // Sealed with its padding block, then cut: what remains is kept as it is.
  auto cutPadding = [&aes](const std::string& text) {
    const std::string sealed = aes.Encrypt(7, text);
    return sealed.substr(0, sealed.size() - 16);
  };
  auto hex = [](const std::string& bytes) {
    std::string out = "<";
    char digits[3];
    for (const unsigned char c : bytes) {
      std::snprintf(digits, sizeof digits, "%02X", c);
      out += digits;
    }
    return out + ">";
  };
  const std::string sealed = aes.Encrypt(7, "Quarterly report and more");
  struct Case {
    const char* name;
    std::string title;  // object 7's /Title as written
    std::string read;
  };
  const Case cases[] = {
      {"last byte not a padding length", hex(cutPadding("Quarterly report")), "Quarterly report"},
      {"padding bytes that differ", hex(cutPadding("abcdefghijklmn\x02\x03")),
       "abcdefghijklmn\x02\x03"},
      {"a trailing partial block", hex(sealed.substr(0, 32 + 5)), "Quarterly report"},
      {"only the IV", hex(sealed.substr(0, 16)), ""},
      {"shorter than the IV", hex(sealed.substr(0, 7)), ""},
      {"empty", "()", ""},
  };
  for (const Case& c : cases) {
    PdfBuilder document = PdfBuilder::OnePage("");
    document.Stream(4, "", aes.Encrypt(4, kHello));
    document.Object(6, aes.Dictionary());
    document.Object(7, "<< /Title " + c.title + " >>");
    const std::string file = document.Classic(aes.TrailerEntries("6 0 R"));
    EXPECT_EQ(TitleOf(file), c.read) << c.name;
    EXPECT_EQ(Read(file).text, "Hello World") << c.name;
  }
  // A content stream cut inside its IV reads as an empty page.
  const std::string cut = aes.Encrypt(4, kHello).substr(0, 9);
  const Outcome outcome = Read(EncryptedDocument(aes, false, "", "", &cut));
  EXPECT_TRUE(outcome.error.Ok()) << DescribeKitError(outcome.error);
  EXPECT_EQ(outcome.text, "");
}

TEST(PdfReader, SurvivesEveryCutAndByteFlipOfADocument) {
  PdfBuilder document = PdfBuilder::OnePage(kHello);
  const std::string files[] = {document.Classic(), document.Compressed(9),
                               EncryptedDocument(testing::PdfEncryption(Cipher::Rc4Bits128), false),
                               EncryptedDocument(testing::PdfEncryption(Cipher::Aes256), true)};
  for (const std::string& file : files) {
    // Every seventh cut is read, and the byte at the same position is flipped. The results are
    // discarded, so the test passes as long as each read returns.
    for (std::size_t cut = 0; cut < file.size(); cut += 7) {
      (void)Read(file.substr(0, cut));
      std::string flipped = file;
      flipped[cut] = static_cast<char>(flipped[cut] ^ 0x5A);
      (void)Read(flipped);
    }
  }
  // Numbers far beyond any integer type where offsets, counts and object
  // numbers are read (the fuzzer's first find).
  const std::string huge = "777777777777777777777777777777777777777777777777777777";
  // The huge number appears, in turn, as an object number, as a cross-reference subsection's start
  // and count, as a row's offset, and as the startxref value.
  const std::string hostile[] = {
      "%PDF-1.5\n" + huge + " 0 obj << /Type /XRef >> stream\nendstream\nstartxref\n9\n",
      "%PDF-1.4\nxref\n" + huge + " " + huge + "\ntrailer << >>\nstartxref\n9\n",
      "%PDF-1.4\nxref\n0 1\n" + huge + " 0 n\ntrailer << /Root 1 0 R >>\nstartxref\n9\n",
      "%PDF-1.4\nstartxref\n" + huge + "\n",
  };
  for (const std::string& file : hostile) {
    EXPECT_EQ(Read(file).error.Step(), KitStep::PdfStructure);
  }
}

TEST(PdfReader, SetsAnAccentPlacedOverALetterOnIt) {
  // Typesetters without a glyph for an accented letter draw the accent,
  // move back and draw the letter under it (raised for capitals).
  std::string widths;
  // Code 127 is mapped to dieresis and code 39 to acute below, and all glyphs are 5 units wide at
  // size 10.
  for (int i = 32; i <= 127; ++i) widths += "500 ";
  const std::string font =
      "<< /Subtype /Type1 /FirstChar 32 /LastChar 127 /Widths [" + widths +
      "] /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [127 /dieresis 39 /acute] "
      ">> >>";
  struct Case {
    const char* name;
    const char* content;
    const char* expected;  // Windows-1252
  };
  const Case cases[] = {
      {"dieresis over o", "BT /F1 10 Tf [(k)(\\177)500(onnen)] TJ ET", "k\xF6nnen"},
      {"acute over e", "BT /F1 10 Tf [(caf)(')500(e)] TJ ET", "caf\xE9"},
      {"raised accent over a capital", "BT /F1 10 Tf 2 Ts (\\177) Tj 0 Ts -5 0 Td (Arger) Tj ET",
       "\xC4rger"},
      {"an accent beside a letter stays itself", "BT /F1 10 Tf (\\177o a^b) Tj ET", "\xA8o a^b"},
      {"an accent over no letter stays itself", "BT /F1 10 Tf [(x)(^)400(+)] TJ ET", "x^+"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Read(PdfBuilder::OnePage(c.content, font).Classic());
    EXPECT_TRUE(outcome.error.Ok()) << c.name;
    EXPECT_EQ(Flat(outcome.text), c.expected) << c.name;
  }
}

// A CFF font program (as /FontFile3 /Subtype /Type1C embeds it) whose own
// encoding puts glyph 1 ("fi") at 12, glyph 2 ("a") at 97, glyph 3 (the
// font's own string "germandbls.sc") at 65 and glyph 4 ("ff", an expert
// string) at 11, and adds code 66 for "a".
std::string CffProgram() {
  // A CFF INDEX with one-byte offsets starting at 1: a 2-byte big-endian count, offset size 1,
  // count+1 offsets, then the items. An empty INDEX is only the count, and the items together must
  // stay under 255 bytes.
  auto index = [](const std::vector<std::string>& items) {
    std::string out;
    out += static_cast<char>(items.size() >> 8);
    out += static_cast<char>(items.size() & 0xFF);
    if (items.empty()) return out;
    out += '\x01';
    std::size_t offset = 1;
    out += static_cast<char>(offset);
    for (const std::string& item : items) {
      offset += item.size();
      out += static_cast<char>(offset);
    }
    for (const std::string& item : items) out += item;
    return out;
  };
  // The 0x1D prefix and four big-endian bytes form one 5-byte integer operand, so every Top DICT
  // entry has a fixed size that can be computed before the offsets are known.
  auto int32 = [](std::size_t value) {
    std::string out = "\x1D";
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
    return out;
  };
  const std::string header("\x01\x00\x04\x01", 4);
  const std::string names = index({"F"});
  const std::string strings = index({"germandbls.sc"});
  const std::string globalSubrs = index({});
  // Charset format 0: the string ids of glyphs 1..4 (fi = 109, a = 66, the
  // font's first own string 391, ff = 266).
  const std::string charset("\x00\x00\x6D\x00\x42\x01\x87\x01\x0A", 9);
  // Encoding format 0 with supplements: 4 codes, then code 66 for string 66.
  const std::string encoding("\x80\x04\x0C\x61\x41\x0B\x01\x42\x00\x42", 10);
  const std::string charStrings = index({"\x0E", "\x0E", "\x0E", "\x0E", "\x0E"});
  // Three entries, each a 5-byte operand plus a 1-byte operator, make 18 bytes.
  const std::size_t topSize = 3 * 6;
  // The Top INDEX wrapping one 18-byte item adds 5 bytes: a count of 2, offset size 1 and two
  // offsets.
  const std::size_t charsetAt =
      header.size() + names.size() + (5 + topSize) + strings.size() + globalSubrs.size();
  const std::size_t encodingAt = charsetAt + charset.size();
  const std::size_t charStringsAt = encodingAt + encoding.size();
  // The three offsets follow the order of the variables: charset, encoding and charstrings.
  const std::string top =
      int32(charsetAt) + "\x0F" + int32(encodingAt) + "\x10" + int32(charStringsAt) + "\x11";
  return header + names + index({top}) + strings + globalSubrs + charset + encoding + charStrings;
}

TEST(PdfReader, ReadsTheEncodingOfAnEmbeddedCffProgram) {
  const std::string program = CffProgram();
  std::array<std::string, 256> names;
  ASSERT_TRUE(pdf::ReadCffEncoding(program, names));
  EXPECT_EQ(names[12], "fi");
  EXPECT_EQ(names[97], "a");
  EXPECT_EQ(names[65], "germandbls.sc");
  EXPECT_EQ(names[66], "a");
  EXPECT_EQ(names[11], "ff");

  // The codes 0C, 61, 41, 42 and 0B read as fi, a, the small-capital germandbls (output as ß), a
  // and ff.
  PdfBuilder document = PdfBuilder::OnePage(
      "BT /F1 10 Tf <0C 61 41 42 0B> Tj ET",
      "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Custom /FontDescriptor 8 0 R >>");
  document.Object(8, "<< /Type /FontDescriptor /Flags 4 /FontFile3 9 0 R >>");
  document.Stream(9, "/Subtype /Type1C", program);
  const Outcome outcome = Read(document.Classic());
  EXPECT_TRUE(outcome.error.Ok()) << DescribeKitError(outcome.error);
  EXPECT_EQ(outcome.text,
            "fia\xDF"
            "aff");

  // Any cut or flipped byte of the program reads as some or no encoding, safely.
  for (std::size_t cut = 0; cut < program.size(); ++cut) {
    std::array<std::string, 256> partial;
    (void)pdf::ReadCffEncoding(program.substr(0, cut), partial);
    std::string flipped = program;
    flipped[cut] = static_cast<char>(flipped[cut] ^ 0xFF);
    (void)pdf::ReadCffEncoding(flipped, partial);
  }
}

TEST(PdfReader, JudgesGapsInAType3FontByItsOwnEm) {
  // A Type3 font in glyph units of its own (an "m" 134 wide, identity
  // matrix) shown at a size of 0.12, each piece of a word placed by Tm
  // with its kerning, as converters of bitmap fonts write them.
  std::string widths;
  for (int code = 99; code <= 118; ++code) {
    widths += code == 99    ? "70 "
              : code == 109 ? "134 "
              : code == 111 ? "79 "
              : code == 118 ? "83 "
                            : "0 ";
  }
  // The matrix flips y, and each width times 0.12 gives text units. "co" is 149 wide, so it runs
  // from 100 to 117.88; "v" starts at 117.4 and ends at 127.36. "mom" starts 5 units later, about
  // 0.31 of the 16.08-unit "m", and that gap is a word break.
  const std::string font =
      "<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 -1 0 0] /FontBBox [0 0 1000 1000] "
      "/CharProcs << >> /FirstChar 99 /LastChar 118 /Widths [" +
      widths + "] /Encoding << /Type /Encoding /Differences [99 /c 109 /m 111 /o 118 /v] >> >>";
  const std::string content =
      "BT /F1 0.12 Tf 1 0 0 -1 100 700 Tm (co) Tj ET "
      "BT /F1 0.12 Tf 1 0 0 -1 117.4 700 Tm (v) Tj ET "
      "BT /F1 0.12 Tf 1 0 0 -1 132.36 700 Tm (mom) Tj ET";
  const Outcome outcome = Read(PdfBuilder::OnePage(content, font).Classic());
  EXPECT_TRUE(outcome.error.Ok());
  EXPECT_EQ(outcome.text, "cov mom");
}

// Real documents: the kit finds at least 97 % of the words pdftotext finds.
TEST(PdfReader, FindsTheWordsOfRealDocuments) {
  // The folder comes from the build as QUORVAN_PDF_DOCUMENTS. Each document needs a .pdf and a
  // .words file there.
  const std::string folder = QUORVAN_PDF_DOCUMENTS;
  for (const char* name :
       {"zoo-design", "margintable", "OtherPackagesGallery", "MVT_Rnews", "encrypted-rc4-40",
        "encrypted-rc4-128", "encrypted-aes-128", "encrypted-aes-256"}) {
    const std::string file = test::FileBytes(folder + "/" + name + ".pdf");
    ASSERT_FALSE(file.empty()) << name;
    const Outcome outcome = Read(file);
    EXPECT_TRUE(outcome.error.Ok()) << name << ": " << DescribeKitError(outcome.error);
    const test::Recall recall =
        test::RecallOf(test::FileBytes(folder + "/" + name + ".words"), outcome.text);
    // At least 200 expected words keep the percentage from resting on a handful.
    ASSERT_GT(recall.total, 200) << name;
    EXPECT_GE(recall.Percent(), 97.0) << name << ": " << recall.hits << " of " << recall.total;
  }
}

}  // namespace
}  // namespace quorvan::kits
