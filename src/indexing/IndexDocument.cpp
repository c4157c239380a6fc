// Indexing one document: tokens numbered from 1, each distinct word's
// positions gathered in the document word table, then one occurrence record
// per word appended to the word index.

#include <algorithm>
#include <cstring>
#include <new>

#include "indexing/Indexer.h"
#include "indexing/WordScanner.h"
#include "store/Dictionary.h"
#include "store/WordIndex.h"

namespace quorvan {

namespace {

constexpr std::uint32_t kFirstTokenType = 400;
constexpr std::uint32_t kLastTokenType = 402;

// Appends `text` to the excerpt while it is shorter than kExcerptLength: the
// token (cut at the limit), then one blank when there is still room.
void ExtendExcerpt(char* excerpt, std::size_t& length, const char* text, std::size_t textLength) {
  if (length >= kExcerptLength) return;
  std::size_t n = std::min(textLength, kExcerptLength - length);
  std::memcpy(excerpt + length, text, n);
  length += n;
  if (length < kExcerptLength) excerpt[length++] = ' ';
  excerpt[length] = '\0';
}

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

void Indexer::ClearDocumentWords() {
  for (auto& bucket : documentWords_) bucket.clear();
}

bool Indexer::AddToken(const char* text, std::size_t length, std::uint32_t position) {
  std::uint32_t bucket = HashWord(text);
  for (DocumentWord& word : documentWords_[bucket]) {
    if (word.text == nullptr || word.length != length || CompareWords(word.text, text) != 0) continue;
    // A record holds at most 65535 positions: the first ones are kept, while
    // the dictionary still counts every occurrence.
    if (word.positions.size() < kMaxPositionsPerRecord) word.positions.push_back(position);
    ++word.entry->occurrenceCount;
    return true;
  }
  Dictionary* dictionary = catalog_.dictionary();
  DictEntry* entry = dictionary->FindOrInsert(text, bucket, true);
  if (entry == nullptr) return false;
  const char* stored = dictionary->WordText(entry->wordOffset);
  documentWords_[bucket].push_back(
      DocumentWord{entry, {position}, stored, stored != nullptr ? std::strlen(stored) : 0});
  ++entry->occurrenceCount;
  return true;
}

void Indexer::WriteOccurrences(std::uint32_t documentId) {
  WordIndex* wordIndex = catalog_.wordIndex();
  for (auto& bucket : documentWords_) {
    for (DocumentWord& word : bucket) {
      auto count = static_cast<std::uint32_t>(word.positions.size());
      std::uint32_t* slots = nullptr;
      if (wordIndex->AddOccurrences(documentId, word.entry->chainHead, count, &slots) != nullptr &&
          slots != nullptr) {
        std::copy(word.positions.begin(), word.positions.end(), slots);
      }
    }
  }
}

std::int32_t Indexer::IndexDocument() {
  ClearDocumentWords();
  FileMapRecord* record = pending_.record;
  DocumentFilter* documentFilter = filter(pending_.filterKind);
  if (record == nullptr || documentFilter == nullptr || catalog_.dictionary() == nullptr ||
      catalog_.wordIndex() == nullptr) {
    --documentsIndexed_;  // nothing can be read: skipped like an unopenable document
    return 1;
  }
  bool begun = false;
  bool givenUp = false;  // no memory, or no dictionary entry
  try {
    if (!scanner_) scanner_ = std::make_unique<WordScanner>();
    if (scanner_->BeginDocument(pending_.path, documentFilter, pending_.sizeHigh,
                                pending_.sizeLow) != 0) {
      --documentsIndexed_;
      return 1;
    }
    begun = true;
    std::uint32_t position = 0;
    std::size_t excerptLength = 0;
    record->excerpt[0] = '\0';
    for (;;) {
      std::int32_t next = scanner_->NextToken();
      if (next <= 0) {
        givenUp = next < 0;
        break;
      }
      std::uint32_t type = documentFilter->tokenType();
      if (type < kFirstTokenType || type > kLastTokenType) continue;
      const char* text = documentFilter->tokenText();
      std::size_t textLength = std::strlen(text);
      ++position;
      ExtendExcerpt(record->excerpt, excerptLength, text, textLength);
      // A token too long for the dictionary keeps its position and its place
      // in the excerpt but is not entered as a word.
      if (textLength > kMaxWordLength) continue;
      if (!AddToken(text, textLength, position)) {
        givenUp = true;
        break;
      }
    }
    begun = false;
    scanner_->EndDocument();
    if (!givenUp) {
      record->wordCount = position;
      WriteOccurrences(record->documentId);
    }
  } catch (const std::bad_alloc&) {
    if (begun) scanner_->EndDocument();
    givenUp = true;
  }
  ClearDocumentWords();
  return givenUp ? 0 : 1;
}

}  // namespace quorvan
