/*
 * Checks that the RTF reader turns RTF bytes into Windows-1252 text and refuses nesting that is
 * too deep, by feeding table-driven cases to ExpectTexts and ExpectErrors. Rtf wraps each body in
 * a header with font, colour, style and info groups. Every expected text therefore also shows that
 * those groups, the title and author included, contribute nothing.
 */
#include "DocumentBuilders.h"
#include "WordTestSupport.h"

namespace quorvan::kits {
namespace {

using namespace testing;

std::string Rtf(const std::string& body) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
         "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
         "{\\info{\\title Hidden title}{\\author Nobody}}" +
         body + "}";
}

// Each expected text is Windows-1252, with Cp1252 converting the readable literals. Paragraph and
// line breaks come out as CR LF, and a final \par adds no break at the end. The first case shows
// this: "Dear reader,\r\nThank you." with nothing after it.
TEST(RtfReader, ExtractsTheDocumentText) {
  ExpectTexts(
      {
          {"plain paragraph", Rtf("\\pard Dear reader,\\par Thank you.\\par"),
           "Dear reader,\r\nThank you."},
          {"accented bytes", Rtf("caf\\'e9 Z\\'fcrich \\'80"), Cp1252("café Zürich €")},
          {"unicode with fallback", Rtf("\\uc1 na\\u239?ve \\u8364\\'80 \\uc2\\u8364xx!"),
           Cp1252("naïve € €!")},
          {"outside the code page", Rtf("\\u20013?\\u-10179?\\u-8704? end"), "??? end"},
          {"negative unicode in the BMP", Rtf("\\u-4064?"), "?"},  // U+F020, private use
          {"tabs, lines, specials", Rtf("a\\tab b\\line c\\~d\\_e\\-f \\emdash\\{\\}\\\\"),
           "a\tb\r\nc\xA0"
           "d-ef \x97{}\\"},
          {"table",
           Rtf("\\trowd\\cellx1000\\cellx2000\\intbl A1\\cell B1\\cell\\row\\intbl A2\\cell "
               "B2\\cell\\row"),
           "A1\tB1\t\r\nA2\tB2\t"},
          {"header and footer", Rtf("{\\header Top line\\par}{\\footer Page foot\\par}Body"),
           "Top line\r\nPage foot\r\nBody"},
          {"field result kept, instruction left out",
           Rtf("See {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt the site}}."),
           "See the site."},
          {"skipped destinations",
           Rtf("{\\*\\generator Hidden}{\\pict\\pngblip 89504e47}{\\object{\\*\\objdata 0102}}"
               "{\\*\\unknowndest hidden}{\\listtext 1.}Shown"),
           "Shown"},
          {"binary data", Rtf("a{\\*\\blob\\bin4 }{}\\}b"), "ab"},
          {"other code page", "{\\rtf1\\ansi\\ansicpg1251 \\'e4\\'e0 \\'a7}", "?? \xA7"},
          {"footnote text ends the words around it",
           Rtf("browse{\\super\\chftn}{\\footnote\\pard{\\super\\chftn}Linux Doc{\\i !}}more "
               "and{\\footnote{\\footnote nested}}end"),
           "browse Linux Doc! more and nested end"},
          {"truncated keeps what was read", "{\\rtf1 Partial text\\par more",
           "Partial text\r\nmore"},
      },
      WordFormat::Rtf);
}

// Ten thousand open groups must fail at the RTF depth step with a nonzero location, while 500 must
// still read, so the limit lies between the two counts.
TEST(RtfReader, RefusesNestingPastTheLimit) {
  std::string deep = "{\\rtf1 ";
  for (int i = 0; i < 10000; ++i) deep += "{";
  deep += "x";
  for (int i = 0; i < 10000; ++i) deep += "}";
  deep += "}";
  ExpectErrors({{"10,000 groups deep", deep, KitModule::Rtf, KitStep::RtfDepth}});

  // This string lacks the outer closing brace; the ExpectTexts call below appends it.
  std::string fits = "{\\rtf1 ";
  for (int i = 0; i < 500; ++i) fits += "{";
  fits += "deep";
  for (int i = 0; i < 500; ++i) fits += "}";
  ExpectTexts({{"500 groups deep", fits + "}", "deep"}}, WordFormat::Rtf);
}

}  // namespace
}  // namespace quorvan::kits
