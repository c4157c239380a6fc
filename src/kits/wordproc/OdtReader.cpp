/*
 * Reads an ODT's text by streaming XML events. ReadPart walks one part and counts how deep it is
 * inside the elements a scope test accepts and inside paragraphs. It sends text, blanks, tabs,
 * breaks and paragraph ends to the sink only while those counts allow. Read runs ReadPart first
 * over content.xml, scoped to office:body, and then over styles.xml, scoped to header and footer
 * elements. One afterSpace flag, carried across a part's text events, collapses the white space
 * between words.
 */
#include "kits/wordproc/OdtReader.h"

#include <charconv>
#include <string>

#include "kits/common/XmlReader.h"

namespace quorvan::kits {
namespace {

// The four XML white-space characters; every other byte, including each byte of a multi-byte UTF-8
// character, counts as text.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Elements whose text sits inside a paragraph without belonging to the words
// around it: notes (their citation and body), comments, and drawings with
// their titles, descriptions and text boxes. Each ends a word where it starts
// and where it ends.
bool StandsApart(std::string_view name) {
  return name == "text:note" || name == "text:note-citation" || name == "text:note-body" ||
         name == "office:annotation" || name.starts_with("draw:") || name.starts_with("svg:");
}

// A comment's author and date: not the document's words.
bool IsCommentMetadata(std::string_view name) {
  return name == "dc:creator" || name == "dc:date" || name == "meta:date-string";
}

// Reads the paragraphs found inside elements that isScope accepts.
template <typename ScopeTest>
KitError ReadPart(std::string_view xml, const WordLimits& limits, TextSink& sink,
                  ScopeTest isScope) {
  XmlReader reader(xml, limits.maxXmlDepth);
  // These are counters, not flags, so a paragraph nested in another (a note's paragraph inside a
  // body paragraph) keeps text flowing until the outer one also closes.
  unsigned inScope = 0, inParagraph = 0;
  bool afterSpace = true;  // white space at a paragraph's start is dropped
  std::string run;
  for (;;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement: {
        const std::string_view name = reader.Name();
        // The scope element is counted before the test below, so its own start already falls in
        // scope.
        if (isScope(name)) ++inScope;
        if (inScope == 0) break;
        if (StandsApart(name)) {
          sink.WordBreak();
          afterSpace = true;
        }
        if (name == "text:p" || name == "text:h") {
          ++inParagraph;
          afterSpace = true;
        } else if (name == "text:tracked-changes" || IsCommentMetadata(name)) {
          if (reader.SkipElement() == XmlReader::Event::Error) return reader.Error();
        } else if (inParagraph > 0 && name == "text:s") {
          const std::string_view count = reader.Attribute("text:c", "1");
          unsigned n = 1;
          // A missing attribute parses the default "1"; if parsing fails, from_chars leaves n at
          // 1. A value of text:c="5000" is capped to kMaxSpaces, giving 1024 blanks.
          std::from_chars(count.data(), count.data() + count.size(), n);
          for (unsigned i = 0; i < std::min(n, OdtReader::kMaxSpaces); ++i) sink.Unicode(' ');
          afterSpace = false;
        } else if (inParagraph > 0 && name == "text:tab") {
          sink.Tab();
          afterSpace = true;
        } else if (inParagraph > 0 && name == "text:line-break") {
          sink.LineBreak();
          afterSpace = true;
        }
        break;
      }
      case XmlReader::Event::EndElement: {
        const std::string_view name = reader.Name();
        if (inScope > 0 && (name == "text:p" || name == "text:h") && inParagraph > 0) {
          --inParagraph;
          sink.ParagraphEnd();
          afterSpace = true;
        }
        if (inScope > 0 && StandsApart(name)) {
          sink.WordBreak();
          afterSpace = true;
        }
        // The count drops only after the checks above, so the scope element's own end is still
        // handled as inside scope.
        if (isScope(name) && inScope > 0) --inScope;
        break;
      }
      case XmlReader::Event::Text: {
        if (inParagraph == 0) break;
        run.clear();
        for (const char c : reader.Text()) {
          // Each run of white space becomes one blank, and none at all right after a paragraph
          // start, tab, break or blank: "  a \n b" at a paragraph's start gives "a b".
          if (!IsSpace(c)) {
            run += c;
            afterSpace = false;
          } else if (!afterSpace) {
            run += ' ';
            afterSpace = true;
          }
        }
        sink.Utf8(run);
        break;
      }
      case XmlReader::Event::End: return KitError();
      case XmlReader::Event::Error: return reader.Error();
    }
  }
}

}  // namespace

KitError OdtReader::Read(const ZipReader& zip, const WordLimits& limits, TextSink& sink) {
  std::string xml;
  if (zip.Find("content.xml") == nullptr)
    return QUORVAN_KIT_FAIL(OdtParts).InModule(KitModule::Odt);
  if (KitError e = zip.Extract("content.xml", xml); e.failed()) return e.InModule(KitModule::Odt);
  if (KitError e =
          ReadPart(xml, limits, sink, [](std::string_view n) { return n == "office:body"; });
      e.failed()) {
    return e.InModule(KitModule::Odt);
  }
  // Headers and footers are optional, and they are not read once the sink has overflowed.
  if (zip.Find("styles.xml") == nullptr || sink.Overflowed()) return KitError();
  if (KitError e = zip.Extract("styles.xml", xml); e.failed()) return e.InModule(KitModule::Odt);
  // Closes a body paragraph still open, so header text does not join it.
  sink.ParagraphEndIfOpen();
  const auto isHeaderOrFooter = [](std::string_view n) {
    // The prefix tests also accept variants such as style:header-left and style:footer-first.
    return n.starts_with("style:header") || n.starts_with("style:footer");
  };
  if (KitError e = ReadPart(xml, limits, sink, isHeaderOrFooter); e.failed())
    return e.InModule(KitModule::Odt);
  return KitError();
}

}  // namespace quorvan::kits
