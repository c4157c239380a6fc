#pragma once
// The one class hierarchy of the engine: a document filter turns one document
// at a time into a stream of 8-bit characters in which every byte below 0x20
// has become a blank. The word scanner pulls the stream through Read and hands
// each token back through SetToken; the indexer then reads the token from here.
//
// Calling order per document: Open; when it returned 0, Read until it returns
// 0 (or the scan stops), then Close. The next document may then be opened.

#include <cstdint>
#include <string>
#include <utility>

namespace quorvan {

// The filter kinds; also the index into the index run's array of filters.
enum FilterKind : std::int32_t {
  kFilterText = 0,
  kFilterWord = 1,
  kFilterExcel = 2,
  kFilterHtml = 3,
  kFilterPdf = 4,
  kFilterEpub = 5,
  kFilterNone = 6,
};

// Whether the text and HTML filters read documents as Unicode text (UTF-8,
// or UTF-8 or UTF-16 after their byte-order mark) and convert it to the
// catalog's Windows-1252, from "index"/"UnicodeText" in the settings file: 1
// (the default on POSIX, where text is UTF-8) or 0 (the default on Windows:
// the bytes are the ANSI code page's, and files with a byte-order mark are
// not indexed). Any other number counts as 1.
bool ReadsUnicodeText();

// Why a filter's Open refused a document.
enum class OpenFailure { Unknown, Unreadable, ByteOrderMark };

class DocumentFilter {
 public:
  // Reads the filter log path ("debug"/"inputlog") from the settings file.
  DocumentFilter();
  virtual ~DocumentFilter();
  DocumentFilter(const DocumentFilter&) = delete;
  DocumentFilter& operator=(const DocumentFilter&) = delete;

  // Prepares the document's text. 0: ready (it may be empty); any other value:
  // the text cannot be had, the document is not scanned and Close is not called.
  virtual std::int32_t Open(const char* path, std::uint32_t sizeHigh, std::uint32_t sizeLow) = 0;
  // Releases what Open prepared.
  virtual void Close() = 0;
  // Copies up to `maxBytes` bytes of text (each >= 0x20) into `buffer`;
  // returns how many, 0 when the text is exhausted; never negative.
  virtual std::int32_t Read(char* buffer, std::int32_t maxBytes) = 0;

  // Keeps a copy of the token and its type; returns 1.
  std::int32_t SetToken(std::uint32_t type, const char* text);
  // Appends "message(path)" CR LF to the filter log, when one is configured.
  // A log that cannot be opened is skipped silently. While lines are being
  // collected (CollectLogLines) they go to the collector instead.
  void Log(const char* path, const char* message);
  // Sends the following log lines to `lines` (null: to the log file again),
  // so that a document read ahead on another thread has its lines written
  // when its turn comes (WriteLogLines), in the order of the documents.
  void CollectLogLines(std::string* lines) { collectedLog_ = lines; }
  // Appends lines collected earlier to the filter log at `logPath` (nothing
  // when either is empty).
  static void WriteLogLines(const std::string& logPath, const std::string& lines);

  // Whether documents may be read through this filter on any thread (one
  // document at a time per filter object, each thread its own filter). False
  // for filters bound to the thread that made them, such as those driving a
  // window or an automation server, and for filters of unknown kind.
  virtual bool RunsOnAnyThread() const { return false; }

  // Why the last Open returned non-zero, where the filter knows
  // (OpenFailure::Unknown otherwise).
  OpenFailure lastOpenFailure() const { return lastOpenFailure_; }
  // What kept the last opened document's text from being read, in words for
  // the user: the reader and what was wrong ("word-processor reader: DOCX:
  // its XML ends before the document does"). Set by an Open that refuses the
  // document, and by an Open that takes it with an empty text because it
  // could not be read; empty after an Open that read the document.
  const std::string& readProblem() const { return readProblem_; }

  std::uint32_t tokenType() const { return tokenType_; }
  const char* tokenText() const { return tokenText_.c_str(); }
  const std::string& logPath() const { return logPath_; }

 protected:
  void SetOpenFailure(OpenFailure reason) { lastOpenFailure_ = reason; }
  // Opens the document the classic way (platform/ClassicFile.h). When it
  // cannot be opened: logs "Unable to open file (Error No: N)", sets the read
  // problem to `reader` + "the file cannot be opened (error N)" and returns
  // platform::kNoClassicFile.
  std::uint32_t OpenDocumentFile(const char* path, const char* reader);
  // Every Open begins by clearing the problem and sets it where it fails.
  void SetReadProblem(std::string problem) { readProblem_ = std::move(problem); }

 private:
  OpenFailure lastOpenFailure_ = OpenFailure::Unknown;
  std::string readProblem_;
  std::string tokenText_;
  std::uint32_t tokenType_ = 0;
  std::string logPath_;
  std::string* collectedLog_ = nullptr;
};

}  // namespace quorvan
