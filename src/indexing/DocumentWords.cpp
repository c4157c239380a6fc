#include "indexing/DocumentWords.h"

#include <algorithm>
#include <cstring>

#include "store/WordIndex.h"

namespace quorvan {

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

DocumentWords::DocumentWords() = default;
DocumentWords::~DocumentWords() = default;

void DocumentWords::Clear() {
  for (const Word& word : words_) wordSlots_[word.slot] = 0;
  words_.clear();
  texts_.clear();
  chunksUsed_ = 0;
  if (positionBlocks_.size() > kKeptBlocks) positionBlocks_.resize(kKeptBlocks);
}

std::uint32_t* DocumentWords::Chunk(std::uint32_t number) const {
  return positionBlocks_[number / kBlockChunks].get() + (number % kBlockChunks) * kChunkSize;
}

std::uint32_t DocumentWords::NewChunk() {
  if (chunksUsed_ == positionBlocks_.size() * kBlockChunks) {
    positionBlocks_.push_back(
        std::make_unique_for_overwrite<std::uint32_t[]>(std::size_t{kBlockChunks} * kChunkSize));
  }
  return chunksUsed_++;
}

void DocumentWords::AppendPosition(Word& word, std::uint32_t position) {
  const std::uint32_t at = word.kept % kChunkPositions;
  if (at == 0 && word.kept > 0) {  // the last chunk is full
    const std::uint32_t next = NewChunk();
    Chunk(word.lastChunk)[kChunkPositions] = next;
    word.lastChunk = next;
  }
  Chunk(word.lastChunk)[at] = position;
  ++word.kept;
}

void DocumentWords::ReserveWordSlot() {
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

void DocumentWords::Add(const char* text, const WordKey& key, std::uint32_t position) {
  if (wordSlots_.empty()) ReserveWordSlot();
  std::size_t mask = wordSlots_.size() - 1;
  std::size_t i = HomeSlot(key.hash, mask);
  for (; wordSlots_[i] != 0; i = (i + 1) & mask) {
    Word& word = words_[wordSlots_[i] - 1];
    if (word.hash != key.hash || word.bucket != key.bucket || word.length != key.length ||
        !SameFoldedWord(texts_.data() + word.textOffset, text, key.length)) {
      continue;
    }
    // A record holds at most 65535 positions: the first ones are kept, while
    // every occurrence is counted.
    if (word.kept < kMaxPositionsPerRecord) AppendPosition(word, position);
    ++word.count;
    return;
  }
  // A new word: when the table is half full it doubles, and the word's free
  // slot is looked for again in the larger one.
  if ((words_.size() + 1) * 2 > wordSlots_.size()) {
    ReserveWordSlot();
    mask = wordSlots_.size() - 1;
    for (i = HomeSlot(key.hash, mask); wordSlots_[i] != 0; i = (i + 1) & mask) {
    }
  }
  // Everything that can fail comes before the word is linked in (the
  // reserve doubles, as push_back would).
  if (words_.size() == words_.capacity())
    words_.reserve(std::max<std::size_t>(64, words_.size() * 2));
  const auto offset = static_cast<std::uint32_t>(texts_.size());
  texts_.insert(texts_.end(), text, text + key.length);
  texts_.push_back('\0');
  std::uint32_t chunk = 0;
  try {
    chunk = NewChunk();
  } catch (...) {
    texts_.resize(offset);
    throw;
  }
  const auto number = static_cast<std::uint32_t>(words_.size());
  words_.push_back(Word{offset, static_cast<std::uint32_t>(key.length), key.bucket, key.hash,
                        static_cast<std::uint32_t>(i), 1, 0, chunk, chunk});
  AppendPosition(words_.back(), position);
  wordSlots_[i] = number + 1;
}

std::uint32_t* DocumentWords::CopyPositions(const Word& word, std::uint32_t* out) const {
  std::uint32_t chunk = word.firstChunk;
  for (std::uint32_t left = word.kept; left > 0;) {
    const std::uint32_t* positions = Chunk(chunk);
    const std::uint32_t n = std::min(left, kChunkPositions);
    out = std::copy_n(positions, n, out);
    left -= n;
    chunk = positions[kChunkPositions];
  }
  return out;
}

std::uint32_t DocumentWords::CountBefore(const Word& word, std::uint32_t position) const {
  std::uint32_t before = 0;
  std::uint32_t chunk = word.firstChunk;
  for (std::uint32_t left = word.kept; left > 0;) {
    const std::uint32_t* positions = Chunk(chunk);
    const std::uint32_t n = std::min(left, kChunkPositions);
    for (std::uint32_t k = 0; k < n; ++k) {
      if (positions[k] >= position) return before;
      ++before;
    }
    left -= n;
    chunk = positions[kChunkPositions];
  }
  return word.count;  // every kept occurrence comes before it
}

std::size_t DocumentWords::bytes() const {
  return words_.capacity() * sizeof(Word) + wordSlots_.capacity() * sizeof(std::uint32_t) +
         texts_.capacity() + positionBlocks_.size() * std::size_t{kBlockChunks} * kChunkSize * 4;
}

}  // namespace quorvan
