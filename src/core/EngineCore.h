#pragma once
// The working heart behind each Engine object: the facade whose operations
// the component and the tool call. It holds no algorithm itself; it owns the
// classes below and forwards to them:
//   store/Catalog        the three stores, Init, Save
//   filters/ExtensionMap the filter kind of a file name
//   indexing/Indexer     one document at a time, BuildCatalog
//   indexing/IndexRun    the enumeration thread, the queue, abort
//   search/Query         query setup, execution, ranking, the result page
// Pointers handed out by the stores stay valid until the next Init, which
// therefore begins by emptying the query state.
//
// Thread notes: one thread calls the engine at a time, except RequestAbort,
// abortRequested and filesFound, which may be called while RunIndex runs (see
// IndexRun for what its enumeration thread touches).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "filters/DocumentFilter.h"
#include "filters/ExtensionMap.h"
#include "filters/FilterFactory.h"
#include "indexing/IndexRun.h"
#include "indexing/Indexer.h"
#include "search/Query.h"
#include "search/SearchResult.h"
#include "store/Catalog.h"

namespace quorvan {

class IndexView;

class EngineCore {
 public:
  EngineCore();
  virtual ~EngineCore();
  EngineCore(const EngineCore&) = delete;
  EngineCore& operator=(const EngineCore&) = delete;

  // ---- catalog (store/Catalog) ----
  // Empties the query state, then replaces the stores: load true opens the
  // catalog for searching, load false creates an empty one for building. Ok
  // or CatalogUnavailable (OutOfMemory when the stores cannot be made). The
  // engine is initialised only after a successful Init; a failed one leaves
  // it uninitialised, since the stores it had are gone by then.
  [[nodiscard]] Result Init(bool load);
  // Writes the dictionary and file table and flushes the word index.
  // NotInitialised before Init or after Init(true); else the first failure.
  [[nodiscard]] Result Save() { return catalog_.Save(); }
  // Empties the query state and frees every hit.
  void ResetSearch() { query_.Reset(); }

  bool initialised() const { return catalog_.initialised(); }
  bool openedForSearching() const { return catalog_.openedForSearching(); }
  const std::string& settingsPath() const { return settingsPath_; }
  Dictionary* dictionary() { return catalog_.dictionary(); }
  FileTable* fileTable() { return catalog_.fileTable(); }
  WordIndex* wordIndex() { return catalog_.wordIndex(); }

  // ---- indexing: one document (indexing/Indexer, filters/ExtensionMap) ----
  std::int32_t IndexDocument() { return indexer_.IndexDocument(); }
  void SetPendingDocument(FileMapRecord* record, const char* storedPath, std::int32_t filterKind,
                          std::uint32_t sizeHigh, std::uint32_t sizeLow) {
    indexer_.SetPendingDocument(record, storedPath, filterKind, sizeHigh, sizeLow);
  }
  std::uint16_t pendingCount() const { return indexer_.pendingCount(); }
  void SetFilter(std::int32_t kind, std::unique_ptr<DocumentFilter> filter) {
    indexer_.SetFilter(kind, std::move(filter));
  }
  DocumentFilter* filter(std::int32_t kind) const { return indexer_.filter(kind); }
  std::int32_t documentsIndexed() const { return indexer_.documentsIndexed(); }

  FilterKind FilterKindFor(const char* fileName) const { return extensionMap_.KindFor(fileName); }
  // Replaces the extension map with the "ExtensionMap" section of the
  // settings file (see ExtensionMap::Load).
  void LoadExtensionMap() { extensionMap_.Load(settingsPath_); }
  const ExtensionMap& extensionMap() const { return extensionMap_; }

  // Builds a whole catalog from a list of files (Windows paths): Init(false),
  // then Indexer::BuildCatalog. Result: Init's failure, else the build's.
  using CatalogSource = quorvan::CatalogSource;
  [[nodiscard]] Result BuildCatalog(const std::vector<CatalogSource>& sources);
  [[nodiscard]] Result BuildCatalog(const std::vector<std::string>& windowsPaths);

  // ---- indexing: the run (indexing/IndexRun) ----
  // Rebuilds the catalog's contents from the files on the drives of
  // "index"/"drives" (see IndexRun::Run); `view` may be null.
  [[nodiscard]] Result RunIndex(IndexView* view) { return run_.Run(view); }
  // The Index Generator flow (app/IndexDialog.h, ShowIndexGenerator) sits
  // above the engine and drives it through Init, RunIndex and Save.
  void RequestAbort() { run_.RequestAbort(); }
  bool abortRequested() const { return run_.abortRequested(); }
  std::uint32_t filesFound() const { return run_.filesFound(); }
  using FilterFactory = quorvan::FilterFactory;
  void SetFilterFactory(FilterFactory factory) { run_.SetFilterFactory(std::move(factory)); }
  // Told of every file the following runs leave out (see IndexRun).
  void SetSkipListener(IndexRun::SkipListener listener) {
    run_.SetSkipListener(std::move(listener));
  }
  // The run's queue limits and, for tests, its wait listener (see FileQueue).
  void SetQueueLimits(std::int32_t pauseAbove, std::int32_t resumeAt,
                      std::chrono::milliseconds checkInterval,
                      FileQueue::WaitListener waitListener = {}) {
    run_.SetQueueLimits(pauseAbove, resumeAt, checkInterval, std::move(waitListener));
  }

  // ---- search (search/Query) ----
  // Query setup: splits `query` at spaces into at most 64 words (a leading
  // '-' marks a word excluded), resolves each in the dictionary and reads the
  // page sizes. Ok, NotInitialised, EmptyQuery (query null), WordNotFound
  // (a required word is unknown; see wrongSearchWord()), NoSearchWord, or
  // OutOfMemory when a query word cannot be copied.
  [[nodiscard]] Result InitSearch(const char* query) { return query_.InitSearch(query); }
  // InitSearch plus a word window (`distance`; with `maxDistance` false the
  // required words must never come that close), a named division of the
  // "Divisions" section (`where`, null or empty for the whole document) and a
  // date filter (`dateMode` 1: modified within `days` days, 2: earlier, 0:
  // none, other: nothing passes). Date mode and days are stored even when
  // the setup fails.
  [[nodiscard]] Result InitSearchEx(const char* query, const char* where, std::uint32_t distance,
                                    bool maxDistance, std::int32_t dateMode, std::int32_t days) {
    return query_.InitSearchEx(query, where, distance, maxDistance, dateMode, days);
  }
  // Runs the query set up last; every execution starts from an empty result
  // list. Ok, NotInitialised, or NotReady when no query is set up. The hits
  // are ranked by density (hits()).
  [[nodiscard]] Result ExecuteSearch() { return query_.Execute(); }
  // Page `pageNo` (1-based; below 1 means 1) of the hits as HTML, as a wide
  // string. Empty only when the wide copy cannot be made for want of memory:
  // a rendered page is never empty.
  std::u16string CreateHTMLString(std::int32_t pageNo) const;
  // The same page as single-byte text (system code page).
  std::string CreatePageText(std::int32_t pageNo) const { return query_.PageText(pageNo); }

  const char* wrongSearchWord() const { return query_.wrongSearchWord(); }
  const std::vector<std::unique_ptr<SearchResult>>& hits() const { return query_.hits(); }
  std::uint32_t hitCount() const { return static_cast<std::uint32_t>(query_.hits().size()); }
  std::uint32_t queryWordCount() const { return query_.queryWordCount(); }
  const DictEntry* queryWord(std::uint32_t i) const { return query_.queryWord(i); }
  bool queryWordExcluded(std::uint32_t i) const { return query_.queryWordExcluded(i); }
  const char* QueryWordText(std::uint32_t i) const { return query_.QueryWordText(i); }
  std::int32_t hitsPerPage() const { return query_.hitsPerPage(); }
  std::int32_t hitPages() const { return query_.hitPages(); }
  std::uint32_t maximumHits() const { return query_.maximumHits(); }
  std::uint32_t distance() const { return query_.distance(); }
  bool maxDistance() const { return query_.maxDistance(); }
  std::uint32_t divisionFrom() const { return query_.divisionFrom(); }
  std::uint32_t divisionTo() const { return query_.divisionTo(); }
  std::int32_t dateMode() const { return query_.dateMode(); }
  std::int32_t days() const { return query_.days(); }
  // Milliseconds the last execution took.
  std::uint32_t searchTime() const { return query_.searchTime(); }

  // The parts, for callers that work with one of them directly.
  Catalog& catalog() { return catalog_; }
  Indexer& indexer() { return indexer_; }
  IndexRun& indexRun() { return run_; }
  const Query& query() const { return query_; }

 private:
  // Declared in the order they depend on each other: each part refers only
  // to parts constructed before it, and is destroyed after them.
  const std::string settingsPath_;
  Catalog catalog_;
  ExtensionMap extensionMap_;
  Indexer indexer_;
  IndexRun run_;
  Query query_;
};

}  // namespace quorvan
