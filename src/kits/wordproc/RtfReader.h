#pragma once
// Extracts the text of an RTF document: control words and groups, skipped
// destinations (font, colour, style and list tables, document information,
// pictures, objects, field instructions and every \* group), 8-bit
// characters through the code page the document declares, \uN with its
// \ucN fallback count, paragraph, line, tab and cell marks. Groups nested
// deeper than the limit are refused; a document cut off before its groups
// close yields the text read so far, as word processors do. One call per
// document; stateless between calls; any thread.

#include "kits/common/Bytes.h"
#include "kits/common/KitError.h"
#include "kits/common/TextSink.h"
#include "kits/wordproc/WordLimits.h"

namespace quorvan::kits {

class RtfReader {
 public:
  static bool LooksLikeRtf(Bytes bytes) { return bytes.StartsWith("{\\rtf"); }
  static KitError Read(Bytes document, const WordLimits& limits, TextSink& sink);
};

}  // namespace quorvan::kits
