#include "filters/FilterFactory.h"

#include "filters/HtmlFilter.h"
#include "filters/TextFilter.h"
#include "filters/UnsupportedFilter.h"

namespace quorvan {

std::unique_ptr<DocumentFilter> MakeFilter(const FilterFactory& factory, FilterKind kind) {
  if (factory) {
    if (auto filter = factory(kind)) return filter;
  }
  switch (kind) {
    case kFilterText:
      return std::make_unique<TextFilter>();
    case kFilterWord:
      return std::make_unique<UnsupportedFilter>(
          "Wordfilter: this build cannot read word-processor documents");
    case kFilterExcel:
      return std::make_unique<UnsupportedFilter>(
          "Excelfilter: this build cannot read spreadsheets");
    case kFilterHtml:
      return std::make_unique<HtmlFilter>();
    default:
      return nullptr;
  }
}

}  // namespace quorvan
