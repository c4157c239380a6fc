#include "filters/PdfFilter.h"

#include "kits/common/TextSink.h"
#include "kits/pdf/PdfReader.h"

namespace quorvan {

// Runs the PDF kit over the whole document into a text sink and moves the text out only on
// success, leaving `text` empty otherwise.
kits::KitError PdfFilter::ReadText(kits::Bytes document, std::string& text) {
  kits::TextSink sink;
  const kits::KitError failure = kits::ReadPdfText(document, sink);
  if (failure.Ok()) text = sink.Take();
  return failure;
}

}  // namespace quorvan
