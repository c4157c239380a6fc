#pragma once
// Indexes one document at a time into the catalog: the pending document (its
// file table record, stored path, filter kind and size), the filter slots,
// the word scanner and the document word table, which gathers each distinct
// word's positions before one occurrence record per word goes to the word
// index. BuildCatalog indexes a whole list of files in one call.
//
// Thread notes: every member is used by the thread that drives the index run
// (the caller's), never by the enumeration thread. documentsIndexed_ is
// atomic only so that a view may read it from elsewhere.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "filters/DocumentFilter.h"
#include "store/Catalog.h"

namespace quorvan {

class ExtensionMap;
class WordScanner;

// One distinct word of the document being indexed.
struct DocumentWord {
  DictEntry* entry = nullptr;
  // The entry's stored text and its length, fetched once when the word is
  // first met: texts never move while the dictionary lives.
  const char* text = nullptr;
  std::size_t length = 0;
  std::uint32_t bucket = 0;  // its dictionary bucket, which orders the records
  std::uint32_t hash = 0;    // WordKey::hash
  std::uint32_t slot = 0;    // its slot in the word table
  std::uint32_t kept = 0;    // positions kept (the first 65535)
  // Its positions, in ascending order: a chain of chunks of the word table's
  // position store, from the first to the one the next position goes to.
  std::uint32_t firstChunk = 0;
  std::uint32_t lastChunk = 0;
};

// One file for BuildCatalog: a Windows path and its filter kind (kFilterNone:
// by extension).
struct CatalogSource {
  std::string path;
  std::int32_t kind = kFilterNone;
};

class Indexer {
 public:
  // `catalog` must outlive the indexer.
  explicit Indexer(Catalog& catalog);
  ~Indexer();
  Indexer(const Indexer&) = delete;
  Indexer& operator=(const Indexer&) = delete;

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
  void ClearPending() { pendingCount_ = 0; }

  // Installs the filter of `kind` (0..3), replacing and destroying the one
  // there; null empties the slot. Documents of a kind without a filter are
  // skipped like documents their filter cannot open.
  void SetFilter(std::int32_t kind, std::unique_ptr<DocumentFilter> filter);
  DocumentFilter* filter(std::int32_t kind) const;
  void ClearFilters();

  // Asked while a document is read, after every megabyte of its text, whether
  // to stop reading it (see WordScanner). A document stopped so is indexed
  // with the words read up to there, as if its text ended before the word
  // being read, and counts as indexed. Empty: documents are read to their end.
  void SetStopCheck(std::function<bool()> check);

  std::int32_t documentsIndexed() const { return documentsIndexed_.load(); }
  // Whether the last IndexDocument skipped its document because the filter
  // could not open it, and why (OpenFailure::Unknown when not skipped so).
  bool lastSkipped() const { return lastSkipped_; }
  OpenFailure lastSkipReason() const { return lastSkipReason_; }
  // What kept the last document's text from being read, as its filter put
  // it (DocumentFilter::readProblem): set when the document was skipped so,
  // and when its filter took it with an empty text because its reader
  // rejected it (the document is then indexed without words); empty otherwise.
  const std::string& lastReadProblem() const { return lastReadProblem_; }
  void SetDocumentsIndexed(std::int32_t count) { documentsIndexed_.store(count); }

  // Indexes `sources` into the catalog, which the caller has just created
  // (Init(false)): a text and an HTML filter, each file registered in the file
  // table and indexed with the filter of its kind, then the catalog's Save. A
  // file's kind is its source's when that is 0..3, else it comes from
  // `extensions`, loaded here (when the settings have none: txt as text, htm
  // and html as HTML). Files without a filter, and files that cannot be looked
  // up, are left out. Result: OutOfMemory, else Save's result. The filters and
  // the extension map are emptied again.
  [[nodiscard]] Result BuildCatalog(const std::vector<CatalogSource>& sources,
                                    ExtensionMap& extensions, const std::string& settingsPath);

 private:
  // Enters one token (`key.length` bytes, its MakeWordKey) at `position` in
  // the document word table. False when no dictionary entry could be had.
  // May throw std::bad_alloc.
  bool AddToken(const char* text, const WordKey& key, std::uint32_t position);
  // Doubles the word table (and re-enters every word) when it is half full.
  void ReserveWordSlot();
  // Appends one occurrence record per distinct word: buckets in ascending
  // order, words of a bucket in the order of their first occurrence.
  void WriteOccurrences(std::uint32_t documentId);
  void ClearDocumentWords();

  Catalog& catalog_;
  std::atomic<std::int32_t> documentsIndexed_{-1};
  bool lastSkipped_ = false;
  OpenFailure lastSkipReason_ = OpenFailure::Unknown;
  std::string lastReadProblem_;
  // Appends a position to the word's chain of chunks. May throw std::bad_alloc.
  void AppendPosition(DocumentWord& word, std::uint32_t position);
  // A fresh chunk of the position store, by number. May throw std::bad_alloc.
  std::uint32_t NewChunk();
  std::uint32_t* Chunk(std::uint32_t number) const;

  // The document word table: the distinct words in order of first
  // occurrence, an open-addressed index over them (word number + 1, 0 free)
  // keyed like the dictionary's, and the position store, which holds each
  // word's kept positions in a chain of fixed chunks: one copy of the
  // document's positions, however long the document is, in blocks that never
  // move (so no growth copies them). All three keep their memory from
  // document to document, the store only its first few blocks.
  std::vector<DocumentWord> words_;
  std::vector<std::uint32_t> wordSlots_;
  std::vector<std::unique_ptr<std::uint32_t[]>> positionBlocks_;
  std::uint32_t chunksUsed_ = 0;
  // Scratch of WriteOccurrences: the write order.
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> bucketStarts_;
  struct PendingDocument {
    FileMapRecord* record = nullptr;
    std::int32_t filterKind = kFilterNone;
    const char* path = nullptr;
    std::uint32_t sizeHigh = 0;
    std::uint32_t sizeLow = 0;
  } pending_;
  std::uint16_t pendingCount_ = 0;
  std::array<std::unique_ptr<DocumentFilter>, kFilterNone> filters_;
  std::unique_ptr<WordScanner> scanner_;
  std::function<bool()> stopCheck_;  // handed to the scanner
};

}  // namespace quorvan
