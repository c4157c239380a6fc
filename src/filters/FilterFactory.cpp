/*
 * Builds the filter for a kind: the caller's factory is asked first, and only an unset factory or
 * a null result falls back to the standard filter of the kind.
 */
#include "filters/FilterFactory.h"

#include "filters/EpubFilter.h"
#include "filters/ExcelFilter.h"
#include "filters/HtmlFilter.h"
#include "filters/PdfFilter.h"
#include "filters/TextFilter.h"
#include "filters/WordFilter.h"

namespace quorvan {

std::unique_ptr<DocumentFilter> MakeFilter(const FilterFactory& factory, FilterKind kind,
                                           std::uintptr_t hostWindow) {
  // An empty function is skipped rather than called.
  if (factory) {
    if (auto filter = factory(kind, hostWindow)) return filter;
  }
  switch (kind) {
    case kFilterText: return std::make_unique<TextFilter>();
    case kFilterWord:
      // The direct carrier runs the portable kit in-process and ignores the
      // host window.
      return std::make_unique<WordFilter>(hostWindow);
    case kFilterExcel: return std::make_unique<ExcelFilter>();
    case kFilterHtml: return std::make_unique<HtmlFilter>();
    case kFilterPdf: return std::make_unique<PdfFilter>();
    case kFilterEpub: return std::make_unique<EpubFilter>();
    // kFilterNone and any value outside the listed kinds yield null.
    default: return nullptr;
  }
}

}  // namespace quorvan
