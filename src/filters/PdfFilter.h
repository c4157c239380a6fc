#pragma once
// The filter for PDF documents ("@pdf"): reads the whole file and hands it to
// the PDF kit (src/kits/pdf), then delivers the kit's Windows-1252 text, each
// byte below 0x20 as a blank. A document the kit cannot read (damaged,
// password-protected, past its limits) is logged and indexed without words
// (KitTextFilter).

#include "filters/KitTextFilter.h"

namespace quorvan {

class PdfFilter : public KitTextFilter {
 public:
  PdfFilter() : KitTextFilter("PDF reader", kits::KitModule::Pdf) {}

 private:
  kits::KitError ReadText(kits::Bytes document, std::string& text) override;
};

}  // namespace quorvan
