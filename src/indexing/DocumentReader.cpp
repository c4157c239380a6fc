/*
 * Turns one document into a ReadyDocument. Read clears the result, can divert the filter's log
 * lines into it, and runs Scan so that every exception becomes an outcome. Scan creates the
 * WordScanner on first use and opens the document through it. It then numbers each token of the
 * accepted types, feeds the excerpt and the word table, and ends the scanner's document on every
 * path out of its loop.
 */
#include "indexing/DocumentReader.h"

#include <exception>
#include <new>
#include <utility>

#include "indexing/Excerpt.h"
#include "indexing/WordScanner.h"
#include "store/Dictionary.h"

namespace quorvan {

namespace {

// Tokens whose type lies in this range are counted and indexed; any other token gets no position
// and no place in the excerpt.
constexpr std::uint32_t kFirstTokenType = 400;
constexpr std::uint32_t kLastTokenType = 402;

}  // namespace

void ReadyDocument::Clear() {
  outcome = Outcome::Read;
  openFailure = OpenFailure::Unknown;
  readProblem.clear();
  error.clear();
  words.Clear();
  tokenCount = 0;
  excerpt[0] = '\0';
  logLines.clear();
  logPath.clear();
}

DocumentReader::DocumentReader() = default;
DocumentReader::~DocumentReader() = default;

void DocumentReader::SetStopCheck(std::function<bool()> check) {
  stopCheck_ = std::move(check);
  if (scanner_) scanner_->SetStopCheck(stopCheck_);
}

void DocumentReader::Read(const char* path, DocumentFilter& filter, std::uint32_t sizeHigh,
                          std::uint32_t sizeLow, ReadyDocument& document, bool deferLog) {
  document.Clear();
  if (deferLog) {
    document.logPath = filter.logPath();
    filter.CollectLogLines(&document.logLines);
  }
  try {
    Scan(path, filter, sizeHigh, sizeLow, document);
  } catch (const std::bad_alloc&) {
    document.outcome = ReadyDocument::Outcome::GivenUp;
  } catch (const std::exception& failure) {
    document.outcome = ReadyDocument::Outcome::Failed;
    document.error = failure.what();
  } catch (...) {
    document.outcome = ReadyDocument::Outcome::Failed;
  }
  // Runs on every path, so a later document's log lines are not collected into this one.
  filter.CollectLogLines(nullptr);
}

void DocumentReader::Scan(const char* path, DocumentFilter& filter, std::uint32_t sizeHigh,
                          std::uint32_t sizeLow, ReadyDocument& document) {
  if (!scanner_) {
    scanner_ = std::make_unique<WordScanner>();
    scanner_->SetStopCheck(stopCheck_);
  }
  const std::int32_t opened = scanner_->BeginDocument(path, &filter, sizeHigh, sizeLow);
  // Taken before the open result is checked, so a refused document still carries the filter's
  // reason.
  document.readProblem = filter.readProblem();
  if (opened != 0) {
    document.outcome = ReadyDocument::Outcome::Refused;
    document.openFailure = filter.lastOpenFailure();
    return;
  }
  std::uint32_t position = 0;
  std::size_t excerptLength = 0;
  bool givenUp = false;
  try {
    ScannedToken token;
    for (;;) {
      // The token straight from the scanner's buffer, its key worked out in
      // the pass that found it: no copy into the filter, no second walk.
      const std::int32_t next = scanner_->NextWord(token);
      if (next <= 0) {
        // Zero ends the text; a negative value marks the document GivenUp with the words gathered
        // so far.
        givenUp = next < 0;
        break;
      }
      if (token.type < kFirstTokenType || token.type > kLastTokenType) continue;
      ++position;
      ExtendExcerpt(document.excerpt, excerptLength, token.text, token.key.length);
      // A token too long for the dictionary keeps its position and its place
      // in the excerpt but is not entered as a word.
      if (token.key.length > kMaxWordLength) continue;
      document.words.Add(token.text, token.key, position);
    }
  } catch (const std::bad_alloc&) {
    givenUp = true;
  } catch (...) {
    // The scanner's document is ended before the failure goes on to Read, which marks it Failed.
    scanner_->EndDocument();
    throw;
  }
  scanner_->EndDocument();
  // The last position reached, counting over-long tokens too, also for a document given up
  // partway.
  document.tokenCount = position;
  if (givenUp) document.outcome = ReadyDocument::Outcome::GivenUp;
}

}  // namespace quorvan
