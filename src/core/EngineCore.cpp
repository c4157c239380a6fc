/*
 * Builds the engine's parts in dependency order and implements the few engine operations that do
 * more than forward. Init clears the query before the catalog replaces its stores. The string-list
 * BuildCatalog wraps each path as a source. CreateHTMLString widens the rendered page text.
 */
#include "core/EngineCore.h"

#include <new>

#include "platform/TextCodec.h"
#include "settings/SettingsFile.h"

namespace quorvan {

EngineCore::EngineCore()
    : settingsPath_(SettingsFile::GetSettingsPath()),
      indexer_(catalog_),
      run_(catalog_, indexer_, extensionMap_, settingsPath_),
      query_(catalog_, settingsPath_) {}

EngineCore::~EngineCore() = default;

Result EngineCore::Init(bool load) {
  // Query words and hits point into the stores the catalog replaces.
  query_.Reset();
  return catalog_.Init(load);
}

Result EngineCore::BuildCatalog(const std::vector<CatalogSource>& sources) {
  // Init(false) creates an empty catalog for building; when it fails, the indexer never runs and
  // Init's result is returned as it is.
  const Result r = Init(false);
  if (result::Failed(r)) return r;
  return indexer_.BuildCatalog(sources, extensionMap_, settingsPath_);
}

Result EngineCore::BuildCatalog(const std::vector<std::string>& windowsPaths) {
  std::vector<CatalogSource> sources;
  try {
    sources.reserve(windowsPaths.size());
    // Each path is paired with kFilterNone; a bad_alloc from reserve or push_back becomes
    // OutOfMemory instead of escaping the engine.
    for (const std::string& path : windowsPaths)
      sources.push_back(CatalogSource{path, kFilterNone});
  } catch (const std::bad_alloc&) {
    return result::OutOfMemory;
  }
  return BuildCatalog(sources);
}

std::u16string EngineCore::CreateHTMLString(std::int32_t pageNo) const {
  try {
    return platform::AnsiToWide(CreatePageText(pageNo));
  } catch (const std::bad_alloc&) {
    return std::u16string();
  }
}

}  // namespace quorvan
