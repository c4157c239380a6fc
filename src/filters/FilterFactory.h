#pragma once
// Where an index run gets the filter of each kind: a caller's factory first
// (tests, or a build with real document kits), the standard filter of the
// kind when the factory is unset or yields null. Both are given the run's
// host window: the hidden window that parents the word-processor kit's
// control (an opaque window handle, 0 when the run has none).

#include <cstdint>
#include <functional>
#include <memory>

#include "filters/DocumentFilter.h"

namespace quorvan {

using FilterFactory =
    std::function<std::unique_ptr<DocumentFilter>(FilterKind, std::uintptr_t hostWindow)>;

// The filter for `kind` from `factory`, else the standard one: the text,
// word-processor (the kit run in-process), spreadsheet (the application of
// StartSpreadsheetApplication), HTML, PDF (the PDF kit) and EPUB (the EPUB kit) filters. Null
// for kFilterNone. Throws
// std::bad_alloc when memory runs out.
std::unique_ptr<DocumentFilter> MakeFilter(const FilterFactory& factory, FilterKind kind,
                                           std::uintptr_t hostWindow = 0);

}  // namespace quorvan
