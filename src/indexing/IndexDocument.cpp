// Adding one read document to the catalog: its words into the dictionary in
// the order of their first occurrence, its record's excerpt and word count,
// then one occurrence record per word appended to the word index.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "indexing/Indexer.h"
#include "store/Dictionary.h"
#include "store/WordIndex.h"

namespace quorvan {

namespace {

// How many words ahead of the current look-up the dictionary is asked to
// fetch: enough to cover a cache miss with the work of the words between.
constexpr std::size_t kLookAhead = 8;

}  // namespace

Indexer::Indexer(Catalog& catalog) : catalog_(catalog) {}

Indexer::~Indexer() = default;

void Indexer::SetPendingDocument(FileMapRecord* record, const char* storedPath,
                                 std::int32_t filterKind, std::uint32_t sizeHigh,
                                 std::uint32_t sizeLow) {
  pending_.record = record;
  pending_.path = storedPath;
  pending_.filterKind = filterKind;
  pending_.sizeHigh = sizeHigh;
  pending_.sizeLow = sizeLow;
  pendingCount_ = 1;
}

void Indexer::SetStopCheck(std::function<bool()> check) { reader_.SetStopCheck(std::move(check)); }

void Indexer::SetFilter(std::int32_t kind, std::unique_ptr<DocumentFilter> filter) {
  if (kind < 0 || kind >= static_cast<std::int32_t>(filters_.size())) return;
  filters_[kind] = std::move(filter);
}

void Indexer::ClearFilters() {
  for (auto& slot : filters_) slot.reset();
}

DocumentFilter* Indexer::filter(std::int32_t kind) const {
  if (kind < 0 || kind >= static_cast<std::int32_t>(filters_.size())) return nullptr;
  return filters_[kind].get();
}

std::int32_t Indexer::IndexDocument() {
  DocumentFilter* documentFilter = filter(pending_.filterKind);
  if (pending_.record == nullptr || documentFilter == nullptr || catalog_.dictionary() == nullptr ||
      catalog_.wordIndex() == nullptr) {
    lastSkipped_ = false;
    lastSkipReason_ = OpenFailure::Unknown;
    lastReadProblem_.clear();
    --documentsIndexed_;  // nothing can be read: skipped like an unopenable document
    return 1;
  }
  reader_.Read(pending_.path, *documentFilter, pending_.sizeHigh, pending_.sizeLow, current_);
  const std::int32_t done = Commit(current_);
  current_.Clear();
  return done;
}

std::int32_t Indexer::Commit(const ReadyDocument& document) {
  lastSkipped_ = false;
  lastSkipReason_ = OpenFailure::Unknown;
  lastReadProblem_ = document.readProblem;
  DocumentFilter::WriteLogLines(document.logPath, document.logLines);
  FileMapRecord* record = pending_.record;
  if (record == nullptr || catalog_.dictionary() == nullptr || catalog_.wordIndex() == nullptr) {
    --documentsIndexed_;
    return 1;
  }
  switch (document.outcome) {
    case ReadyDocument::Outcome::Refused:
      --documentsIndexed_;
      lastSkipped_ = true;
      lastSkipReason_ = document.openFailure;
      return 1;
    case ReadyDocument::Outcome::Failed: throw DocumentFailure(document.error);
    case ReadyDocument::Outcome::Read:
    case ReadyDocument::Outcome::GivenUp: break;
  }
  // The record's bytes behind the excerpt's NUL stay as FileTable::Add left them.
  static_assert(sizeof document.excerpt <= sizeof record->excerpt);
  std::memcpy(record->excerpt, document.excerpt, strnlen(document.excerpt, kExcerptLength) + 1);
  const std::size_t failed = EnterWords(document);
  if (failed < document.words.size()) {
    GiveUpAt(document, failed, *record);
    return 0;
  }
  if (document.outcome == ReadyDocument::Outcome::GivenUp) return 0;
  record->wordCount = document.tokenCount;
  try {
    WriteOccurrences(document, record->documentId);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

std::size_t Indexer::EnterWords(const ReadyDocument& document) {
  const DocumentWords& words = document.words;
  const std::size_t count = words.size();
  Dictionary* dictionary = catalog_.dictionary();
  try {
    entries_.resize(count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  for (std::size_t i = 0; i < std::min(count, kLookAhead); ++i)
    dictionary->Prefetch(words.key(words.word(i)));
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kLookAhead < count) dictionary->Prefetch(words.key(words.word(i + kLookAhead)));
    const DocumentWords::Word& word = words.word(i);
    DictEntry* entry = dictionary->FindOrInsert(words.text(word), words.key(word), true);
    if (entry == nullptr) return i;
    entry->occurrenceCount += word.count;
    entries_[i] = entry;
  }
  return count;
}

void Indexer::GiveUpAt(const ReadyDocument& document, std::size_t failed, FileMapRecord& record) {
  const DocumentWords& words = document.words;
  const std::uint32_t at = words.FirstPosition(words.word(failed));
  for (std::size_t i = 0; i < failed; ++i) {
    const DocumentWords::Word& word = words.word(i);
    entries_[i]->occurrenceCount -= word.count - words.CountBefore(word, at);
  }
  // The excerpt as it stood when the token at `at` had been added: its
  // tokens are each followed by one blank, and a token holds no blank.
  std::uint32_t tokens = 0;
  for (char* c = record.excerpt; *c != '\0'; ++c) {
    if (*c == ' ' && ++tokens == at) {
      std::memset(c + 1, 0, std::strlen(c + 1));
      break;
    }
  }
}

void Indexer::WriteOccurrences(const ReadyDocument& document, std::uint32_t documentId) {
  const DocumentWords& words = document.words;
  // The words in bucket order, first occurrences first within a bucket
  // (a counting sort, stable).
  bucketStarts_.assign(kWordBuckets + 1, 0);
  for (std::size_t w = 0; w < words.size(); ++w) ++bucketStarts_[words.word(w).bucket + 1];
  for (std::uint32_t b = 0; b < kWordBuckets; ++b) bucketStarts_[b + 1] += bucketStarts_[b];
  order_.resize(words.size());
  for (std::uint32_t w = 0; w < words.size(); ++w)
    order_[bucketStarts_[words.word(w).bucket]++] = w;

  WordIndex* wordIndex = catalog_.wordIndex();
  for (std::uint32_t w : order_) {
    const DocumentWords::Word& word = words.word(w);
    std::uint32_t* slots = nullptr;
    if (wordIndex->AddOccurrences(documentId, entries_[w]->chainHead, word.kept, &slots) ==
            nullptr ||
        slots == nullptr) {
      continue;
    }
    words.CopyPositions(word, slots);
  }
}

}  // namespace quorvan
