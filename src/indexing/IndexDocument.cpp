// Indexing one document: tokens numbered from 1, each distinct word's
// positions gathered in the document word table, then one occurrence record
// per word appended to the word index.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "indexing/Excerpt.h"
#include "indexing/Indexer.h"
#include "indexing/WordScanner.h"
#include "store/Dictionary.h"
#include "store/WordIndex.h"

namespace quorvan {

namespace {

constexpr std::uint32_t kFirstTokenType = 400;
constexpr std::uint32_t kLastTokenType = 402;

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

void Indexer::SetStopCheck(std::function<bool()> check) {
  stopCheck_ = std::move(check);
  if (scanner_) scanner_->SetStopCheck(stopCheck_);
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

namespace {

constexpr std::size_t kFirstWordSlots = 4096;
// A chunk of the position store: kChunkPositions positions, then the number
// of the word's next chunk. Blocks of kBlockChunks chunks (256 KB).
constexpr std::uint32_t kChunkPositions = 7;
constexpr std::uint32_t kChunkSize = kChunkPositions + 1;
constexpr std::uint32_t kBlockChunks = 8192;
// Blocks kept from one document to the next; a long document's others go.
constexpr std::size_t kKeptBlocks = 4;

}  // namespace

void Indexer::ClearDocumentWords() {
  for (const DocumentWord& word : words_) wordSlots_[word.slot] = 0;
  words_.clear();
  chunksUsed_ = 0;
  if (positionBlocks_.size() > kKeptBlocks) positionBlocks_.resize(kKeptBlocks);
}

std::uint32_t* Indexer::Chunk(std::uint32_t number) const {
  return positionBlocks_[number / kBlockChunks].get() + (number % kBlockChunks) * kChunkSize;
}

std::uint32_t Indexer::NewChunk() {
  if (chunksUsed_ == positionBlocks_.size() * kBlockChunks) {
    positionBlocks_.push_back(
        std::make_unique_for_overwrite<std::uint32_t[]>(std::size_t{kBlockChunks} * kChunkSize));
  }
  return chunksUsed_++;
}

void Indexer::AppendPosition(DocumentWord& word, std::uint32_t position) {
  const std::uint32_t at = word.kept % kChunkPositions;
  if (at == 0 && word.kept > 0) {  // the last chunk is full
    const std::uint32_t next = NewChunk();
    Chunk(word.lastChunk)[kChunkPositions] = next;
    word.lastChunk = next;
  }
  Chunk(word.lastChunk)[at] = position;
  ++word.kept;
}

void Indexer::ReserveWordSlot() {
  if (!wordSlots_.empty() && (words_.size() + 1) * 2 <= wordSlots_.size()) return;
  std::vector<std::uint32_t> larger(wordSlots_.empty() ? kFirstWordSlots : wordSlots_.size() * 2,
                                    0);
  const std::size_t mask = larger.size() - 1;
  for (std::size_t w = 0; w < words_.size(); ++w) {
    std::size_t i = HomeSlot(words_[w].hash, mask);
    while (larger[i] != 0) i = (i + 1) & mask;
    larger[i] = static_cast<std::uint32_t>(w + 1);
    words_[w].slot = static_cast<std::uint32_t>(i);
  }
  wordSlots_.swap(larger);
}

bool Indexer::AddToken(const char* text, const WordKey& key, std::uint32_t position) {
  if (wordSlots_.empty()) ReserveWordSlot();
  std::size_t mask = wordSlots_.size() - 1;
  std::size_t i = HomeSlot(key.hash, mask);
  for (; wordSlots_[i] != 0; i = (i + 1) & mask) {
    DocumentWord& word = words_[wordSlots_[i] - 1];
    if (word.hash != key.hash || word.bucket != key.bucket || word.length != key.length ||
        !SameFoldedWord(word.text, text, key.length)) {
      continue;
    }
    // A record holds at most 65535 positions: the first ones are kept, while
    // the dictionary still counts every occurrence.
    if (word.kept < kMaxPositionsPerRecord) AppendPosition(word, position);
    ++word.entry->occurrenceCount;
    return true;
  }
  // A new word: when the table is half full it doubles, and the word's free
  // slot is looked for again in the larger one.
  if ((words_.size() + 1) * 2 > wordSlots_.size()) {
    ReserveWordSlot();
    mask = wordSlots_.size() - 1;
    for (i = HomeSlot(key.hash, mask); wordSlots_[i] != 0; i = (i + 1) & mask) {
    }
  }
  Dictionary* dictionary = catalog_.dictionary();
  DictEntry* entry = dictionary->FindOrInsert(text, key, true);
  if (entry == nullptr) return false;
  const char* stored = dictionary->EntryText(*entry);
  const auto number = static_cast<std::uint32_t>(words_.size());
  const std::uint32_t chunk = NewChunk();
  words_.push_back(DocumentWord{entry, stored, key.length, key.bucket, key.hash,
                                static_cast<std::uint32_t>(i), 0, chunk, chunk});
  AppendPosition(words_.back(), position);
  wordSlots_[i] = number + 1;
  ++entry->occurrenceCount;
  return true;
}

void Indexer::WriteOccurrences(std::uint32_t documentId) {
  // The words in bucket order, first occurrences first within a bucket
  // (a counting sort, stable).
  bucketStarts_.assign(kWordBuckets + 1, 0);
  for (const DocumentWord& word : words_) ++bucketStarts_[word.bucket + 1];
  for (std::uint32_t b = 0; b < kWordBuckets; ++b) bucketStarts_[b + 1] += bucketStarts_[b];
  order_.resize(words_.size());
  for (std::uint32_t w = 0; w < words_.size(); ++w) order_[bucketStarts_[words_[w].bucket]++] = w;

  WordIndex* wordIndex = catalog_.wordIndex();
  for (std::uint32_t w : order_) {
    const DocumentWord& word = words_[w];
    std::uint32_t* slots = nullptr;
    if (wordIndex->AddOccurrences(documentId, word.entry->chainHead, word.kept, &slots) ==
            nullptr ||
        slots == nullptr) {
      continue;
    }
    std::uint32_t chunk = word.firstChunk;
    for (std::uint32_t left = word.kept; left > 0;) {
      const std::uint32_t* positions = Chunk(chunk);
      const std::uint32_t n = std::min(left, kChunkPositions);
      slots = std::copy_n(positions, n, slots);
      left -= n;
      chunk = positions[kChunkPositions];
    }
  }
}

std::int32_t Indexer::IndexDocument() {
  ClearDocumentWords();
  lastSkipped_ = false;
  lastSkipReason_ = OpenFailure::Unknown;
  lastReadProblem_.clear();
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
    if (!scanner_) {
      scanner_ = std::make_unique<WordScanner>();
      scanner_->SetStopCheck(stopCheck_);
    }
    const std::int32_t opened =
        scanner_->BeginDocument(pending_.path, documentFilter, pending_.sizeHigh, pending_.sizeLow);
    lastReadProblem_ = documentFilter->readProblem();
    if (opened != 0) {
      --documentsIndexed_;
      lastSkipped_ = true;
      lastSkipReason_ = documentFilter->lastOpenFailure();
      return 1;
    }
    begun = true;
    std::uint32_t position = 0;
    std::size_t excerptLength = 0;
    ScannedToken token;
    record->excerpt[0] = '\0';
    for (;;) {
      // The token straight from the scanner's buffer, its key worked out in
      // the pass that found it: no copy into the filter, no second walk.
      std::int32_t next = scanner_->NextWord(token);
      if (next <= 0) {
        givenUp = next < 0;
        break;
      }
      if (token.type < kFirstTokenType || token.type > kLastTokenType) continue;
      const char* text = token.text;
      const WordKey& key = token.key;
      ++position;
      ExtendExcerpt(record->excerpt, excerptLength, text, key.length);
      // A token too long for the dictionary keeps its position and its place
      // in the excerpt but is not entered as a word.
      if (key.length > kMaxWordLength) continue;
      if (!AddToken(text, key, position)) {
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
