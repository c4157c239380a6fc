#pragma once
// Extracts the text of a DOCX document from its opened ZIP container:
// word/document.xml, then footnotes, endnotes, headers and footers. Text is
// taken from w:t runs only, so deleted text (w:delText) and field
// instructions (w:instrText) stay out while field results stay in; w:tab,
// w:br, w:cr and w:p give tabs, line breaks and paragraph ends; the fallback
// copy of alternate content is skipped so text boxes count once. One call per
// document; any thread.

#include "kits/common/KitError.h"
#include "kits/common/TextSink.h"
#include "kits/common/ZipReader.h"
#include "kits/wordproc/WordLimits.h"

namespace quorvan::kits {

class DocxReader {
 public:
  static bool IsDocx(const ZipReader& zip) { return zip.Find("word/document.xml") != nullptr; }
  static KitError Read(const ZipReader& zip, const WordLimits& limits, TextSink& sink);
};

}  // namespace quorvan::kits
