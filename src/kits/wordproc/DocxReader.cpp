/*
 * Extracts the text of a DOCX package. The main document part is required; footnotes, endnotes,
 * and header and footer parts directly under word/ are added when present. The declared sizes of
 * all gathered parts are checked against a total ceiling before any part is inflated. Each part is
 * then inflated and parsed by ReadPart, and any open paragraph is closed between parts; reading
 * stops after a part once the sink overflows.
 */
#include "kits/wordproc/DocxReader.h"

#include <string>
#include <vector>

#include "kits/common/XmlReader.h"
#include "kits/wordproc/SymbolFont.h"

namespace quorvan::kits {
namespace {

// "word/header1.xml" matches, while "word/header/a.xml" fails on the slash and a ".rels" name
// fails on the suffix.
bool IsStoryPart(const std::string& name, std::string_view prefix) {
  return name.starts_with(prefix) && name.ends_with(".xml") &&
         name.find('/', prefix.size()) == std::string::npos;
}

// Element names are compared with their prefixes, so only w: and mc: spellings are recognized.
// Text is kept only inside w:t, so field code and deleted text elements add nothing. Skipping
// mc:Fallback keeps alternate content from being read twice.
KitError ReadPart(std::string_view xml, const WordLimits& limits, TextSink& sink) {
  XmlReader reader(xml, limits.maxXmlDepth);
  unsigned inText = 0, inRun = 0;
  for (;;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement: {
        const std::string_view name = reader.Name();
        if (name == "w:t")
          ++inText;
        else if (name == "w:r")
          ++inRun;
        else if (name == "w:tab" && inRun > 0)
          sink.Tab();  // outside runs: a tab stop
        else if (name == "w:br" || name == "w:cr")
          sink.LineBreak();
        else if (name == "w:noBreakHyphen")
          sink.Unicode('-');
        else if (name == "w:sym")
          sink.Unicode(SymbolCharacter(reader.Attribute("w:font"), reader.Attribute("w:char")));
        else if (name == "mc:Fallback" && reader.SkipElement() == XmlReader::Event::Error)
          return reader.Error();
        break;
      }
      case XmlReader::Event::EndElement: {
        const std::string_view name = reader.Name();
        if (name == "w:t" && inText > 0)
          --inText;
        else if (name == "w:r" && inRun > 0)
          --inRun;
        else if (name == "w:p")
          sink.ParagraphEnd();
        break;
      }
      case XmlReader::Event::Text:
        if (inText > 0) sink.Utf8(reader.Text());
        break;
      case XmlReader::Event::End: return KitError();
      case XmlReader::Event::Error: return reader.Error();
    }
  }
}

}  // namespace

KitError DocxReader::Read(const ZipReader& zip, const WordLimits& limits, TextSink& sink) {
  std::vector<const ZipEntry*> parts;
  if (const ZipEntry* body = zip.Find("word/document.xml"))
    parts.push_back(body);
  else
    return QUORVAN_KIT_FAIL(DocxParts).InModule(KitModule::Docx);
  for (const char* name : {"word/footnotes.xml", "word/endnotes.xml"}) {
    if (const ZipEntry* part = zip.Find(name)) parts.push_back(part);
  }
  for (const ZipEntry& entry : zip.Entries()) {
    // Headers and footers follow the order of the ZIP entries.
    if (IsStoryPart(entry.name, "word/header") || IsStoryPart(entry.name, "word/footer")) {
      parts.push_back(&entry);
    }
  }
  // Each part is held to the member ceiling as it inflates; their declared
  // sizes (which Extract holds them to) are held to a total as well, so that
  // many parts cannot add up to an unbounded amount of work.
  std::uint64_t total = 0;
  for (const ZipEntry* part : parts) total += part->uncompressedSize;
  if (total > limits.maxPartsBytes) return QUORVAN_KIT_FAIL(ZipCeiling).InModule(KitModule::Docx);
  // One buffer is reused for every part.
  std::string xml;
  for (const ZipEntry* part : parts) {
    if (KitError e = zip.Extract(*part, xml); e.failed()) return e.InModule(KitModule::Docx);
    if (KitError e = ReadPart(xml, limits, sink); e.failed()) return e.InModule(KitModule::Docx);
    // Keeps the last paragraph of one part from running into the text of the next.
    sink.ParagraphEndIfOpen();
    if (sink.Overflowed()) break;
  }
  return KitError();
}

}  // namespace quorvan::kits
