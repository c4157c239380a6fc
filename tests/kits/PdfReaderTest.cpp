#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "PdfBuilder.h"
#include "common/WordRecall.h"
#include "kits/pdf/PdfFilters.h"
#include "kits/pdf/PdfReader.h"

namespace quorvan::kits {
namespace {

using testing::PdfBuilder;

struct Outcome {
  KitError error;
  std::string text;
};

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
  for (std::size_t at = shifted.find("\n0000000"); at != std::string::npos;
       at = shifted.find("\n0000000", at + 1)) {
    shifted[at + 8] = '1';
  }
  // No cross-reference or trailer at all, only the objects.
  const std::string noTable = classic.substr(0, classic.find("xref\n"));
  // A /Length that lies, and one given by an indirect object.
  PdfBuilder wrongLength = hello;
  wrongLength.Object(4, std::string("<< /Length 9 >>\nstream\n") + kHello + "\nendstream");
  PdfBuilder indirectLength = hello;
  indirectLength.Object(4, std::string("<< /Length 6 0 R >>\nstream\n") + kHello + "\nendstream");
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
  const std::string updated =
      document.AppendUpdate(original, {{4, "<< /Length " + std::to_string(content.size()) +
                                               " >>\nstream\n" + content + "\nendstream"}});
  EXPECT_EQ(Read(original).text, "Draft wording");
  const Outcome outcome = Read(updated);
  EXPECT_TRUE(outcome.error.Ok());
  EXPECT_EQ(outcome.text, "Final wording");
}

TEST(PdfReader, DecodesEachStreamFilterAndPredictor) {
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
  EXPECT_EQ(pdf::LzwDecode(encoded, true, 1000, out), pdf::DecodeStatus::Ok);
  EXPECT_EQ(out, "-----A---B");
  EXPECT_EQ(pdf::LzwDecode(encoded, true, 5, out), pdf::DecodeStatus::Ceiling);
}

TEST(PdfReader, MapsCodesThroughEncodingsDifferencesAndToUnicode) {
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
      {"ToUnicode, bfchar and bfrange", "<< /Subtype /TrueType /ToUnicode 6 0 R >>",
       "<01 10 11 12 02 20 21>", "Habcfi\xDC\xDF"},
      {"Identity-H with ToUnicode",
       "<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode 7 0 R /DescendantFonts [<< /Subtype "
       "/CIDFontType2 /DW 500 >>] >>",
       "<0003 0104 2000>", "\xC4p\x80"},
  };
  const std::string identityMap =
      "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "3 beginbfchar <0003> <00C4> <0104> <0070> <2000> <20AC> endbfchar endcmap";
  for (const Case& c : cases) {
    PdfBuilder document =
        PdfBuilder::OnePage("BT /F1 10 Tf 10 10 Td " + c.shown + " Tj ET", c.font);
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
      {"rotated text is read along its direction",
       "BT /F1 10 Tf 0 1 -1 0 300 100 Tm [(up)(ward)-400(bound)] TJ ET", "upward bound"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Read(PdfBuilder::OnePage(c.content, font).Classic());
    EXPECT_TRUE(outcome.error.Ok()) << c.name;
    EXPECT_EQ(outcome.text, c.expected) << c.name;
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
  EXPECT_LE(flat.size(), 400u);
}

TEST(PdfReader, SkipsInlineImagesWhoseDataLooksLikeOperators) {
  const Outcome outcome = Read(
      PdfBuilder::OnePage("BT /F1 10 Tf (before) Tj ET BI /W 4 /H 1 /BPC 8 /CS /G ID (junk) Tj ) ] "
                          ">> EI BT /F1 10 Tf 0 -20 Td (after) Tj ET")
          .Classic());
  EXPECT_TRUE(outcome.error.Ok());
  EXPECT_EQ(Flat(outcome.text), "before after");
}

TEST(PdfReader, ReportsEachLimitAndEachRefusal) {
  const std::string bomb = testing::Flate(std::string(4 << 20, ' ') + kHello);
  PdfBuilder bombDocument = PdfBuilder::OnePage("");
  bombDocument.Stream(4, "/Filter /FlateDecode", bomb);
  std::string deep = "BT /F1 10 Tf ";
  deep += std::string(100, '[') + std::string(100, ']') + " TJ ET";
  pdf::PdfLimits small;
  small.maxStreamBytes = 1 << 20;
  small.maxOperations = 1000;
  small.maxObjects = 50;
  std::string manyOperations;
  for (int i = 0; i < 600; ++i) manyOperations += "q Q ";
  PdfBuilder manyObjects = PdfBuilder::OnePage(kHello);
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
      {"password",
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
    EXPECT_EQ(outcome.error.Module(), static_cast<unsigned>(KitModule::Pdf)) << c.name;
  }
  // The same documents within the default limits read.
  EXPECT_EQ(Read(bombDocument.Classic()).text, "Hello World");
  EXPECT_TRUE(Read(PdfBuilder::OnePage(manyOperations + kHello).Classic()).error.Ok());
}

TEST(PdfReader, SurvivesEveryCutAndByteFlipOfADocument) {
  PdfBuilder document = PdfBuilder::OnePage(kHello);
  const std::string files[] = {document.Classic(), document.Compressed(9)};
  for (const std::string& file : files) {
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

// Real documents: the kit finds at least 97 % of the words pdftotext finds.
TEST(PdfReader, FindsTheWordsOfRealDocuments) {
  const std::string folder = QUORVAN_PDF_DOCUMENTS;
  for (const char* name : {"zoo-design", "margintable", "OtherPackagesGallery", "MVT_Rnews"}) {
    const std::string file = test::FileBytes(folder + "/" + name + ".pdf");
    ASSERT_FALSE(file.empty()) << name;
    const Outcome outcome = Read(file);
    EXPECT_TRUE(outcome.error.Ok()) << name << ": " << DescribeKitError(outcome.error);
    const test::Recall recall =
        test::RecallOf(test::FileBytes(folder + "/" + name + ".words"), outcome.text);
    ASSERT_GT(recall.total, 200) << name;
    EXPECT_GE(recall.Percent(), 97.0) << name << ": " << recall.hits << " of " << recall.total;
  }
}

}  // namespace
}  // namespace quorvan::kits
