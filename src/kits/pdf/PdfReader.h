#pragma once
// Reads the text of a PDF document: its pages in order, each page's content
// streams and the form XObjects they draw, the text showing operators with
// their fonts' encodings, and word and line breaks inferred from where the
// text is placed (a gap wider than a fraction of the font size, a move to
// another line). The text goes to the sink (Windows-1252) with a line end
// between lines and a paragraph end between pages.
//
// Fails with a KitError of module Pdf for a file that is not PDF, is
// damaged beyond repair, needs a password, or passes one of PdfLimits; the
// sink then holds what was read before the failure. Never reads past the
// bytes it is given. Any thread; one call per document.

#include "kits/common/Bytes.h"
#include "kits/common/KitError.h"
#include "kits/common/TextSink.h"
#include "kits/pdf/PdfLimits.h"

namespace quorvan::kits {

// True when the bytes start like a PDF file ("%PDF-" in the first kilobyte).
bool LooksLikePdf(Bytes bytes);

KitError ReadPdfText(Bytes document, TextSink& sink, const pdf::PdfLimits& limits = {});

}  // namespace quorvan::kits
