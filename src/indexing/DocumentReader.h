#pragma once
// Reading one document: its filter's text split into tokens, the tokens
// numbered from 1, each distinct word's occurrences gathered in a word table,
// the excerpt built from the first tokens. What the reading yields is a
// ReadyDocument, which the Indexer adds to the catalog (Indexer::Commit):
// reading needs nothing of the catalog, so documents can be read on worker
// threads while one thread adds them in order.
//
// Thread notes: a reader, its scanner and the filter it is handed are used by
// one thread at a time; a ReadyDocument belongs to whoever holds it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "filters/DocumentFilter.h"
#include "indexing/DocumentWords.h"
#include "store/FileTable.h"

namespace quorvan {

class WordScanner;

struct ReadyDocument {
  enum class Outcome {
    Read,     // read to its end, or as far as the stop check let it
    Refused,  // its filter could not open it (openFailure says why)
    GivenUp,  // memory ran out while it was read: its words up to there
    Failed,   // its filter failed with an exception (error says what)
  };

  Outcome outcome = Outcome::Read;
  OpenFailure openFailure = OpenFailure::Unknown;
  std::string readProblem;  // DocumentFilter::readProblem after Open
  std::string error;        // Failed: the exception's text
  DocumentWords words;
  std::uint32_t tokenCount = 0;  // the last token's position: the record's word count
  char excerpt[kExcerptLength + 1] = {};
  // Lines its filter logged while it was read on another thread, and the log
  // they belong to: written when the document is added (empty otherwise).
  std::string logLines;
  std::string logPath;

  // Empties it for the next document, keeping the word table's memory.
  void Clear();
  // The memory it holds, in bytes (the word table's).
  std::size_t bytes() const { return words.bytes(); }
};

class DocumentReader {
 public:
  DocumentReader();
  ~DocumentReader();
  DocumentReader(const DocumentReader&) = delete;
  DocumentReader& operator=(const DocumentReader&) = delete;

  // Reads the document at `path` (a Windows path; its size as the walk
  // found it) through `filter` into `document`, which is cleared first. With
  // `deferLog`, the filter's log lines go to the document instead of the log.
  // Never throws: running out of memory gives the document up, any other
  // failure of the filter makes it Failed.
  void Read(const char* path, DocumentFilter& filter, std::uint32_t sizeHigh, std::uint32_t sizeLow,
            ReadyDocument& document, bool deferLog = false);

  // Asked after every megabyte of text whether to stop reading (see
  // WordScanner): a stopped document ends before the word being read.
  void SetStopCheck(std::function<bool()> check);

 private:
  void Scan(const char* path, DocumentFilter& filter, std::uint32_t sizeHigh, std::uint32_t sizeLow,
            ReadyDocument& document);

  std::unique_ptr<WordScanner> scanner_;
  std::function<bool()> stopCheck_;
};

}  // namespace quorvan
