#pragma once
// Indexes documents into the catalog: the pending document (its file table
// record, stored path, filter kind and size), the filter slots, and the
// adding of a read document (ReadyDocument) to the dictionary, the file
// table record and the word index. A document is read by a DocumentReader,
// here (IndexDocument) or on another thread, and added by Commit, which
// enters its words into the dictionary in the order of their first
// occurrence and appends one occurrence record per word. BuildCatalog
// indexes a whole list of files in one call.
//
// Thread notes: every member is used by the thread that drives the index run
// (the caller's), never by the enumeration thread or a reading worker.
// documentsIndexed_ is atomic only so that a view may read it from elsewhere.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "filters/DocumentFilter.h"
#include "indexing/DocumentReader.h"
#include "store/Catalog.h"

namespace quorvan {

class ExtensionMap;

// One file for BuildCatalog: a Windows path and its filter kind (kFilterNone:
// by extension).
struct CatalogSource {
  std::string path;
  std::int32_t kind = kFilterNone;
};

// Thrown by Commit for a document whose filter failed with an exception
// while it was read, as the filter's exception leaves IndexDocument.
class DocumentFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Indexer {
 public:
  // `catalog` must outlive the indexer.
  explicit Indexer(Catalog& catalog);
  ~Indexer();
  Indexer(const Indexer&) = delete;
  Indexer& operator=(const Indexer&) = delete;

  // Reads the pending document with the filter of its kind and adds it (see
  // Commit). A filter's exception leaves here (its document is closed).
  std::int32_t IndexDocument();
  // Adds `document`, read elsewhere, as the pending document. 1 when it was
  // processed (indexed, or skipped because its filter could not open it, in
  // which case the documents-indexed counter is lowered by one); 0 when it was
  // given up for want of memory or of a dictionary entry: the words before
  // the one that failed are entered with their occurrences up to there, the
  // excerpt is kept up to that token, no occurrence record is written.
  // Throws DocumentFailure for a Failed document.
  std::int32_t Commit(const ReadyDocument& document);
  // Names the document IndexDocument or Commit works on next (record and
  // stored path as FileTable::Add gave them) and sets the pending count to 1.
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
  // The document's words into the dictionary, in the order of their first
  // occurrence, each counted with all its occurrences; the look-ups run a
  // few words ahead of each other (Dictionary::Prefetch). The number of the
  // word that no entry could be had for, or the number of words.
  std::size_t EnterWords(const ReadyDocument& document);
  // Undoes, for the words before `failed`, the occurrences at and after the
  // failed word's first one, and cuts the record's excerpt there, as if the
  // document had been given up at that token.
  void GiveUpAt(const ReadyDocument& document, std::size_t failed, FileMapRecord& record);
  // Appends one occurrence record per distinct word: buckets in ascending
  // order, words of a bucket in the order of their first occurrence.
  void WriteOccurrences(const ReadyDocument& document, std::uint32_t documentId);

  Catalog& catalog_;
  std::atomic<std::int32_t> documentsIndexed_{-1};
  bool lastSkipped_ = false;
  OpenFailure lastSkipReason_ = OpenFailure::Unknown;
  std::string lastReadProblem_;

  DocumentReader reader_;
  ReadyDocument current_;  // what IndexDocument reads into
  // Scratch of Commit: each word's dictionary entry, and the write order.
  std::vector<DictEntry*> entries_;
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
};

}  // namespace quorvan
