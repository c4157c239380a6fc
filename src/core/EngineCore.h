#pragma once
// The working heart behind each Engine object. It owns the catalog's three
// stores (Dictionary, FileTable, WordIndex), opens them together for searching
// (Init(true)) or creates them together for building (Init(false)), saves them
// after an index run, and carries the working state of an index run and of a
// search. Pointers handed out by the stores stay valid until the next Init,
// which therefore begins by emptying the query state.
//
// The operations are defined by file along the engine's areas:
//   core/EngineCore.cpp        construction, Init, Save, ResetSearch
//   indexing/IndexDocument.cpp IndexDocument, the pending document, the filter slots
//   indexing/CatalogBuilder.cpp BuildCatalog (a whole catalog from a list of files)
//   filters/FilterKind.cpp     FilterKindFor, LoadExtensionMap
//   indexing/RunIndex.cpp      RunIndex, the enumeration thread
//   indexing/IndexDialog.cpp   Index (the Index Generator flow)
//   search/QuerySetup.cpp      InitSearch, InitSearchEx
//   search/ExecuteSearch.cpp   ExecuteSearch, DivisionTest, DistanceTest
//   search/ResultPage.cpp      CreateHTMLString

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "filters/DocumentFilter.h"
#include "store/Dictionary.h"
#include "store/FileTable.h"
#include "store/WordIndex.h"

namespace quorvan {

class DialogHost;
class FileQueue;
struct FoundFile;
class IndexView;
class WordScanner;

inline constexpr std::uint32_t kMaxQueryWords = 64;

// One hit of a search. Record and path live in the FileTable; they are valid
// only while the tables that produced them are loaded.
struct SearchResult {
  const FileMapRecord* record = nullptr;
  const char* path = nullptr;
  std::uint32_t counts[kMaxQueryWords] = {};  // position count per required query word
};

// One distinct word of the document being indexed.
struct DocumentWord {
  DictEntry* entry = nullptr;
  std::vector<std::uint32_t> positions;  // ascending
  // The entry's stored text and its length, fetched once when the word is
  // first met: texts never move while the dictionary lives, and words that
  // differ in length never compare equal, so most comparisons stop there.
  const char* text = nullptr;
  std::size_t length = 0;
};

// Orders file extensions without regard to case (ANSI rules).
struct ExtensionLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using ExtensionMap = std::map<std::string, std::string, ExtensionLess>;

class EngineCore {
 public:
  EngineCore();
  virtual ~EngineCore();
  EngineCore(const EngineCore&) = delete;
  EngineCore& operator=(const EngineCore&) = delete;

  // ---- catalog (core/EngineCore.cpp) ----
  // Replaces the stores: load true opens the catalog for searching, load
  // false creates an empty one for building. Ok or CatalogUnavailable
  // (OutOfMemory when the stores cannot be made). The engine is initialised
  // only after a successful Init; a failed one leaves it uninitialised, since
  // the stores it had are gone by then.
  Result Init(bool load);
  // Writes the dictionary and file table and flushes the word index.
  // NotInitialised before Init or after Init(true); else the first failure.
  Result Save();
  // Empties the query state and frees every hit.
  void ResetSearch();

  bool initialised() const { return initialised_; }
  bool openedForSearching() const { return openedForSearching_; }
  const std::string& settingsPath() const { return settingsPath_; }
  Dictionary* dictionary() { return dictionary_.get(); }
  FileTable* fileTable() { return fileTable_.get(); }
  WordIndex* wordIndex() { return wordIndex_.get(); }

  // ---- indexing: one document (indexing/IndexDocument.cpp, filters/FilterKind.cpp) ----
  // Indexes the pending document with the filter of its kind. 1 when it was
  // processed (indexed, or skipped because its filter could not open it, in
  // which case the documents-indexed counter is lowered by one); 0 when it was
  // given up for want of memory or of a dictionary entry.
  std::int32_t IndexDocument();
  // Names the document IndexDocument works on next (record and stored path as
  // FileTable::Add gave them) and sets the pending count to 1.
  void SetPendingDocument(FileMapRecord* record, const char* storedPath, std::int32_t filterKind,
                          std::uint32_t sizeHigh, std::uint32_t sizeLow);
  std::uint16_t pendingCount() const { return pendingCount_; }
  // Installs the filter of `kind` (0..3), replacing and destroying the one
  // there; null empties the slot. Documents of a kind without a filter are
  // skipped like documents their filter cannot open.
  void SetFilter(std::int32_t kind, std::unique_ptr<DocumentFilter> filter);
  DocumentFilter* filter(std::int32_t kind) const;
  std::int32_t documentsIndexed() const { return documentsIndexed_; }

  // The filter kind of a file name (without its folder) through the
  // extension map: the text after the last '.', looked up without regard to
  // case; kFilterNone when there is no '.', no entry or an unknown tag.
  FilterKind FilterKindFor(const char* fileName) const;
  // Replaces the extension map with the "ExtensionMap" section of the
  // settings file; keys with an empty value are skipped, a repeated key keeps
  // its first value.
  void LoadExtensionMap();
  const ExtensionMap& extensionMap() const { return extensionMap_; }

  // Builds a whole catalog from a list of files (Windows paths): Init(false),
  // a text and an HTML filter, each file registered in the file table and
  // indexed with the filter of its kind, then Save. A file's kind is `kind`
  // when it is 0..3, else it comes from the extension map (when the settings
  // have none: txt as text, htm and html as HTML). Files without a filter, and
  // files that cannot be looked up, are left out. Result: Init's failure,
  // else Save's result.
  struct CatalogSource {
    std::string path;
    std::int32_t kind = kFilterNone;  // kFilterNone: by extension
  };
  Result BuildCatalog(const std::vector<CatalogSource>& sources);
  Result BuildCatalog(const std::vector<std::string>& windowsPaths);
  // ---- end indexing: one document ----

  // ---- indexing: the run and its dialog (indexing/RunIndex.cpp, indexing/IndexDialog.cpp) ----
  // Rebuilds the catalog's contents from the files on the drives of
  // "index"/"drives": an enumeration thread walks them and queues every file
  // whose extension names a filter; this thread registers and indexes each
  // one, shows the counters through `view` (may be null), lets the view's
  // messages through once per file and honours the abort flag.
  // NotInitialised before Init; else the result of the last FileTable
  // registration (Ok when there was none).
  Result RunIndex(IndexView* view);
  // The Index Generator flow shown through `host` (Start runs Init(false),
  // RunIndex and Save). Ok in every case: failures are shown, not returned.
  Result Index(DialogHost& host);
  // Set on the user's abort; read by both threads of a run, cleared by the
  // next RunIndex.
  void RequestAbort() { abort_.store(true); }
  bool abortRequested() const { return abort_.load(); }
  std::uint32_t filesFound() const { return filesFound_.load(); }

  // The filter of each kind for the following runs; when it is not set (or
  // yields null for a kind) the run uses its standard filter for that kind.
  using FilterFactory = std::function<std::unique_ptr<DocumentFilter>(FilterKind)>;
  void SetFilterFactory(FilterFactory factory) { filterFactory_ = std::move(factory); }
  // Flow control of the following runs' queues (see FileQueue).
  void SetQueueLimits(std::int32_t pauseAbove, std::int32_t resumeAt,
                      std::chrono::milliseconds checkInterval);
  // ---- end indexing: the run ----

  // ---- search (search/*.cpp) ----
  // Query setup: splits `query` at spaces into at most 64 words (a leading
  // '-' marks a word excluded), resolves each in the dictionary and reads the
  // page sizes. Ok, NotInitialised, EmptyQuery (query null), WordNotFound
  // (a required word is unknown; see wrongSearchWord()), NoSearchWord, or
  // OutOfMemory when a query word cannot be copied.
  Result InitSearch(const char* query);
  // InitSearch plus a word window (`distance`; with `maxDistance` false the
  // required words must never come that close), a named division of the
  // "Divisions" section (`where`, null or empty for the whole document) and a
  // date filter (`dateMode` 1: modified within `days` days, 2: earlier, 0:
  // none, other: nothing passes). Date mode and days are stored even when
  // the setup fails.
  Result InitSearchEx(const char* query, const char* where, std::uint32_t distance,
                      bool maxDistance, std::int32_t dateMode, std::int32_t days);
  // Runs the query set up last; every execution starts from an empty result
  // list. Ok, NotInitialised, or NotReady when no query is set up. The hits
  // are ranked by density (hits()).
  Result ExecuteSearch();
  // Page `pageNo` (1-based; below 1 means 1) of the hits as HTML, as a wide
  // string. Empty only when the wide copy cannot be made for want of memory:
  // a rendered page is never empty.
  std::u16string CreateHTMLString(std::int32_t pageNo) const;
  // The same page as single-byte text (system code page).
  std::string CreatePageText(std::int32_t pageNo) const;

  // The required word the last query setup could not find (at most 255
  // bytes), or empty.
  const char* wrongSearchWord() const { return wrongSearchWord_; }
  // Hits of the last execution, in rank order.
  const std::vector<std::unique_ptr<SearchResult>>& hits() const { return hits_; }
  std::uint32_t hitCount() const { return static_cast<std::uint32_t>(hits_.size()); }
  // Query words of the current query (queryWordCount() of them).
  std::uint32_t queryWordCount() const { return queryWordCount_; }
  const DictEntry* queryWord(std::uint32_t i) const { return queryWords_[i]; }
  bool queryWordExcluded(std::uint32_t i) const { return excluded_[i] != 0; }
  // The word's text as the dictionary stores it ("" when it cannot be resolved).
  const char* QueryWordText(std::uint32_t i) const;
  // Parameters fixed by the last query setup.
  std::int32_t hitsPerPage() const { return hitsPerPage_; }
  std::int32_t hitPages() const { return hitPages_; }
  std::uint32_t maximumHits() const { return maximumHits_; }
  std::uint32_t distance() const { return distance_; }
  bool maxDistance() const { return maxDistance_; }
  std::uint32_t divisionFrom() const { return divisionFrom_; }
  std::uint32_t divisionTo() const { return divisionTo_; }
  std::int32_t dateMode() const { return dateMode_; }
  std::int32_t days() const { return days_; }
  // Milliseconds the last execution took.
  std::uint32_t searchTime() const { return searchTime_; }
  // ---- end search ----

 private:
  // Destroys the dictionary, the file table and the word index, in this order.
  void DestroyStores();

  // Stores (replaced at every Init).
  std::unique_ptr<FileTable> fileTable_;
  std::unique_ptr<Dictionary> dictionary_;
  std::unique_ptr<WordIndex> wordIndex_;

  // Query state and hits.
  char wrongSearchWord_[256] = {};
  std::vector<std::unique_ptr<SearchResult>> hits_;

  // Index run state.
  std::atomic<std::int32_t> documentsIndexed_{-1};
  std::atomic<std::uint32_t> filesFound_{0};
  bool initialised_ = false;
  std::array<std::vector<DocumentWord>, kWordBuckets> documentWords_;
  struct PendingDocument {
    FileMapRecord* record = nullptr;
    std::int32_t filterKind = kFilterNone;
    const char* path = nullptr;
    std::uint32_t sizeHigh = 0;
    std::uint32_t sizeLow = 0;
  } pending_;
  std::uint16_t pendingCount_ = 0;
  std::array<std::unique_ptr<DocumentFilter>, 4> filters_;
  std::unique_ptr<WordScanner> scanner_;
  bool openedForSearching_ = false;

  // Query words.
  std::array<DictEntry*, kMaxQueryWords> queryWords_ = {};
  std::array<std::uint8_t, kMaxQueryWords> excluded_ = {};
  std::array<const WordMapRecord*, kMaxQueryWords> cursors_ = {};
  std::uint32_t queryWordCount_ = 0;
  std::uint32_t distance_ = 0;
  bool maxDistance_ = true;
  std::uint32_t divisionFrom_ = 0;
  std::uint32_t divisionTo_ = 100;

  std::string settingsPath_;
  std::uint32_t maximumHits_ = 0;
  std::int32_t hitsPerPage_ = 0;  // 0 until the first query setup reads it
  std::int32_t hitPages_ = 0;
  std::uint32_t searchTime_ = 0;
  std::int32_t dateMode_ = 0;
  std::int32_t days_ = 0;

  std::unique_ptr<FileQueue> fileQueue_;
  ExtensionMap extensionMap_;
  IndexView* view_ = nullptr;  // the dialog's view while a run is shown
  std::atomic<bool> abort_{false};

  // ---- private: indexing one document ----
  // Enters one token (`length` bytes) at `position` in the document word
  // table. False when no dictionary entry could be had.
  bool AddToken(const char* text, std::size_t length, std::uint32_t position);
  // Appends one occurrence record per distinct word: buckets in ascending
  // order, words of a bucket in the order of their first occurrence.
  void WriteOccurrences(std::uint32_t documentId);
  void ClearDocumentWords();
  // ---- end private: indexing one document ----

  // ---- private: the index run ----
  std::unique_ptr<DocumentFilter> MakeFilter(FilterKind kind);
  // The enumeration thread's routine and its walk; both return 0.
  int EnumerateDrives();
  int WalkDirectory(const std::string& folder);
  // Registers and indexes one found file; a registration's result becomes *last.
  void IndexFoundFile(const FoundFile& entry, Result* last, std::uint32_t* lastShownFound);
  void ShowFound(std::uint32_t* lastShownFound);

  FilterFactory filterFactory_;
  std::int32_t queuePauseAbove_ = 1000;
  std::int32_t queueResumeAt_ = 800;
  std::chrono::milliseconds queueCheckInterval_{1000};
  // ---- end private: the index run ----

  // ---- private helpers of search (search/*.cpp) ----
  // Reads "output"/`key` as "%d" does, at least 1; text without a number
  // keeps `current` (or `fallback` before the first setup).
  std::int32_t ReadPageSetting(const char* key, const char* fallbackText,
                               std::int32_t fallback, std::int32_t current) const;
  // Reads the named division into divisionFrom_ and divisionTo_.
  void SetDivision(const char* where);
  // The record following `record` in its chain, or null when the chain ends,
  // the record is missing or the chain does not descend (a damaged catalog).
  const WordMapRecord* NextInChain(const WordMapRecord& record) const;
  // Checks candidate document `id` (division or distance, file present, date)
  // and appends a hit when it passes. False when no memory could be had.
  bool CheckCandidate(std::uint32_t id, std::int64_t dateLimit);
  // True when every required word has a position inside the division.
  bool DivisionTest(std::uint32_t wordCount) const;
  // True when the required words come within the distance of each other
  // (inside the division), or, with maxDistance_ false, when they never do.
  bool DistanceTest(std::uint32_t wordCount) const;
  // Orders the hits by descending density, equal densities keeping their order.
  void RankHits();
  // ---- end private search ----
};

}  // namespace quorvan
