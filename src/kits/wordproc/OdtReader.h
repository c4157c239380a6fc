#pragma once
// Extracts the text of an ODT document from its opened ZIP container: the
// body of content.xml, then the page headers and footers of styles.xml.
// Paragraphs and headings (text:p, text:h, also inside tables, lists, frames
// and notes) end with a paragraph break; runs of white space collapse to one
// blank as the format prescribes, text:s gives its count of blanks (at most
// kMaxSpaces per element), text:tab and text:line-break give a tab and a
// line break. Tracked deletions are left out. One call per document; any
// thread.

#include "kits/common/KitError.h"
#include "kits/common/TextSink.h"
#include "kits/common/ZipReader.h"
#include "kits/wordproc/WordLimits.h"

namespace quorvan::kits {

class OdtReader {
 public:
  static constexpr unsigned kMaxSpaces = 1024;

  static bool IsOdt(const ZipReader& zip) { return zip.Find("content.xml") != nullptr; }
  static KitError Read(const ZipReader& zip, const WordLimits& limits, TextSink& sink);
};

}  // namespace quorvan::kits
