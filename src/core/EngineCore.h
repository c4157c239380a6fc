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
//   indexing/IndexDocument.cpp IndexDocument (and the catalog build helper)
//   indexing/RunIndex.cpp      RunIndex, the enumeration thread, FilterKindFor
//   indexing/IndexDialog.cpp   Index (the Index Generator flow)
//   search/QuerySetup.cpp      InitSearch, InitSearchEx
//   search/ExecuteSearch.cpp   ExecuteSearch, DivisionTest, DistanceTest
//   search/ResultPage.cpp      CreateHTMLString

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ResultCodes.h"
#include "filters/DocumentFilter.h"
#include "store/Dictionary.h"
#include "store/FileTable.h"
#include "store/WordIndex.h"

namespace quorvan {

class FileQueue;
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
  // ---- end indexing: the run ----

  // ---- search (search/*.cpp) ----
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
  // ---- end private: the index run ----

  // ---- private helpers of search (search/*.cpp) ----
  // ---- end private search ----
};

}  // namespace quorvan
