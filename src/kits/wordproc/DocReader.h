#pragma once
// Extracts the text of a Word 97-2003 binary document: the compound file's
// WordDocument stream and its table stream, the FIB, and the piece table
// (CLX) whose pieces hold 8-bit (compressed, Windows-1252) or 16-bit
// characters. The text runs in character-position order over the main text
// and the stories after it (footnotes, headers and footers, comments,
// endnotes, text boxes). Field instructions (between the field begin and
// separator marks) are left out, field results kept. Encrypted documents and
// versions before Word 97 are refused. One call per document; any thread.

#include "kits/common/Bytes.h"
#include "kits/common/KitError.h"
#include "kits/common/TextSink.h"
#include "kits/wordproc/WordLimits.h"

namespace quorvan::kits {

class DocReader {
 public:
  static KitError Read(Bytes file, const WordLimits& limits, TextSink& sink);
};

}  // namespace quorvan::kits
