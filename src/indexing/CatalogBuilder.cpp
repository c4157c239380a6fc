// Building a whole catalog from a given list of files in one call, without
// the enumeration thread and the dialog of an index run.

#include <new>

#include "core/EngineCore.h"
#include "filters/HtmlFilter.h"
#include "filters/TextFilter.h"
#include "platform/DirectorySearch.h"

namespace quorvan {

namespace {

// The file name part of a Windows path.
const char* FileNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/:");
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

Result EngineCore::BuildCatalog(const std::vector<std::string>& windowsPaths) {
  std::vector<CatalogSource> sources;
  try {
    sources.reserve(windowsPaths.size());
    for (const std::string& path : windowsPaths) sources.push_back(CatalogSource{path, kFilterNone});
  } catch (const std::bad_alloc&) {
    return result::OutOfMemory;
  }
  return BuildCatalog(sources);
}

Result EngineCore::BuildCatalog(const std::vector<CatalogSource>& sources) {
  Result r = Init(false);
  if (result::Failed(r)) return r;
  try {
    LoadExtensionMap();
    if (extensionMap_.empty()) {
      extensionMap_.emplace("txt", "@text");
      extensionMap_.emplace("htm", "@html");
      extensionMap_.emplace("html", "@html");
    }
    SetFilter(kFilterText, std::make_unique<TextFilter>());
    SetFilter(kFilterHtml, std::make_unique<HtmlFilter>());
  } catch (const std::bad_alloc&) {
    for (auto& f : filters_) f.reset();
    extensionMap_.clear();
    return result::OutOfMemory;
  }
  documentsIndexed_ = 0;
  for (const CatalogSource& source : sources) {
    std::int32_t kind = source.kind >= kFilterText && source.kind < kFilterNone
                            ? source.kind
                            : FilterKindFor(FileNameOf(source.path));
    if (filter(kind) == nullptr) continue;
    platform::FindRecord found;
    if (!platform::LookUpFile(source.path, &found) || found.IsDirectory()) continue;
    FileMapRecord* record = nullptr;
    const char* storedPath = nullptr;
    if (result::Failed(fileTable_->Add(source.path.c_str(), &record, &storedPath))) continue;
    SetPendingDocument(record, storedPath, kind, found.sizeHigh, found.sizeLow);
    if (IndexDocument() == 1) documentsIndexed_ += pendingCount_;
    pendingCount_ = 0;
  }
  for (auto& f : filters_) f.reset();
  extensionMap_.clear();
  return Save();
}

}  // namespace quorvan
