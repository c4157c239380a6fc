// Building a whole catalog from a given list of files in one call, without
// the enumeration thread and the dialog of an index run.

#include <new>

#include "filters/ExtensionMap.h"
#include "filters/HtmlFilter.h"
#include "filters/TextFilter.h"
#include "indexing/Indexer.h"
#include "platform/DirectorySearch.h"

namespace quorvan {

namespace {

// The file name part of a Windows path.
const char* FileNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/:");
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

Result Indexer::BuildCatalog(const std::vector<CatalogSource>& sources, ExtensionMap& extensions,
                             const std::string& settingsPath) {
  try {
    extensions.Load(settingsPath);
    extensions.UseDefaultsWhenEmpty();
    SetFilter(kFilterText, std::make_unique<TextFilter>());
    SetFilter(kFilterHtml, std::make_unique<HtmlFilter>());
  } catch (const std::bad_alloc&) {
    ClearFilters();
    extensions.Clear();
    return result::OutOfMemory;
  }
  documentsIndexed_ = 0;
  for (const CatalogSource& source : sources) {
    std::int32_t kind = source.kind >= kFilterText && source.kind < kFilterNone
                            ? source.kind
                            : extensions.KindFor(FileNameOf(source.path));
    if (filter(kind) == nullptr) continue;
    platform::FindRecord found;
    if (!platform::LookUpFile(source.path, &found) || found.IsDirectory()) continue;
    FileMapRecord* record = nullptr;
    const char* storedPath = nullptr;
    if (result::Failed(catalog_.fileTable()->Add(source.path.c_str(), &record, &storedPath)))
      continue;
    SetPendingDocument(record, storedPath, kind, found.sizeHigh, found.sizeLow);
    if (IndexDocument() == 1) documentsIndexed_ += pendingCount_;
    pendingCount_ = 0;
  }
  ClearFilters();
  extensions.Clear();
  return catalog_.Save();
}

}  // namespace quorvan
