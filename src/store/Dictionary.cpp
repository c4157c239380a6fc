#include "store/Dictionary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

#include "store/CatalogBlocks.h"
#include "store/CatalogFiles.h"
#include "store/MappedDictionary.h"

namespace quorvan {

static_assert(std::endian::native == std::endian::little,
              "catalog blocks are stored as they lie in memory");

namespace {

using store_detail::BlockList;

constexpr const char* kRootFile = catalog_files::kDictRoot;
constexpr const char* kWordsFile = catalog_files::kDictWords;

// A folded byte taken as a signed 8-bit number.
inline int SignedFold(char c) {
  return static_cast<std::int8_t>(kFoldTable[static_cast<std::uint8_t>(c)]);
}

// Whether the stored text at global offset `offset` (a complete text of
// `blocks`) folds to the same bytes as the `length` bytes of `word` (which
// hold no NUL). A text that equal ends with its NUL inside its block, so a
// text starting too late for that is no match, and the bytes compared (which
// may run past a shorter text's NUL) all lie inside the block.
bool StoredWordIs(const BlockList<DictWordsBlock>& blocks, std::uint32_t offset, const char* word,
                  std::size_t length) {
  const std::size_t position = offset % DictWordsBlock::kCapacity;
  if (position + length >= DictWordsBlock::kCapacity) return false;
  const char* stored = blocks[offset / DictWordsBlock::kCapacity]->text + position;
  return StoredTextIs(stored, word, length);
}

}  // namespace

std::uint8_t FoldChar(std::uint8_t c) { return kFoldTable[c]; }

int CompareWords(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const int difference = SignedFold(*a) - SignedFold(*b);
    if (difference != 0) return difference;
  }
  if (*a == '\0') return *b == '\0' ? 0 : -1;
  return 1;
}

std::uint32_t HashWord(const char* word) {
  std::uint32_t h = 0;
  for (; *word != '\0'; ++word) {
    h = h * 4 + static_cast<std::uint32_t>(SignedFold(*word));
  }
  return h % kWordBuckets;
}

WordKey MakeWordKey(const char* word) {
  WordKeyBuilder builder;
  const char* p = word;
  for (; *p != '\0'; ++p) builder.Add(kFoldTable[static_cast<std::uint8_t>(*p)]);
  return builder.Finish(static_cast<std::size_t>(p - word));
}

WordKey MakeWordKey(const char* word, std::size_t length) {
  WordKeyBuilder builder;
  for (std::size_t i = 0; i < length; ++i)
    builder.Add(kFoldTable[static_cast<std::uint8_t>(word[i])]);
  return builder.Finish(length);
}

Dictionary::Dictionary() = default;
Dictionary::~Dictionary() = default;

DictEntry* Dictionary::FindOrInsert(const char* word, std::uint32_t bucket, bool insert) {
  if (word == nullptr || bucket >= kWordBuckets) return nullptr;
  WordKey key = MakeWordKey(word);
  key.bucket = bucket;
  return FindOrInsert(word, key, insert);
}

namespace {

constexpr std::size_t kFirstIndexSize = 1024;

}  // namespace

static_assert((kWordBuckets & (kWordBuckets - 1)) == 0,
              "the bucket fills the low bits of a slot key");

Dictionary::IndexSlot& Dictionary::Probe(const char* word, const WordKey& key) {
  const std::size_t mask = index_.size() - 1;
  const std::uint32_t wanted = IndexKey(key.hash, key.bucket);
  for (std::size_t i = HomeSlot(wanted, mask);; i = (i + 1) & mask) {
    IndexSlot& slot = index_[i];
    if (slot.entry == kFreeSlot) return slot;
    if (slot.key == wanted &&
        StoredWordIs(words_, EntryAt(slot.entry).wordOffset, word, key.length)) {
      return slot;
    }
  }
}

bool Dictionary::ReserveIndexSlot() {
  // At most half full, so every probe ends at a free slot soon.
  if (!index_.empty() && (indexed_ + 1) * 2 <= index_.size()) return true;
  std::vector<IndexSlot> larger;
  try {
    larger.assign(index_.empty() ? kFirstIndexSize : index_.size() * 2, IndexSlot{kFreeSlot, 0});
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  const std::size_t mask = larger.size() - 1;
  for (const IndexSlot& slot : index_) {
    if (slot.entry == kFreeSlot) continue;
    std::size_t i = HomeSlot(slot.key, mask);
    while (larger[i].entry != kFreeSlot) i = (i + 1) & mask;
    larger[i] = slot;
  }
  index_.swap(larger);
  return true;
}

void Dictionary::DropIndex() {
  // Without the index every look-up walks the buckets, which hold everything.
  indexUsable_ = false;
  std::vector<IndexSlot>().swap(index_);
  indexed_ = 0;
}

void Dictionary::IndexLinked(std::uint32_t number, const char* text, std::uint32_t bucket) {
  if (!indexUsable_) return;
  if (number == kFreeSlot || !ReserveIndexSlot()) {
    DropIndex();
    return;
  }
  WordKey key = MakeWordKey(text);
  key.bucket = bucket;
  IndexSlot& slot = Probe(text, key);
  if (slot.entry != kFreeSlot) return;  // an equal word earlier in the bucket wins, as in the walk
  slot = IndexSlot{number, IndexKey(key.hash, bucket)};
  ++indexed_;
}

DictEntry* Dictionary::FindOrInsert(const char* word, const WordKey& key, bool insert) {
  if (word == nullptr || key.bucket >= kWordBuckets) return nullptr;
  if (mapped_) return insert ? nullptr : const_cast<DictEntry*>(mapped_->Find(word, key));
  std::vector<DictEntry*>& list = buckets_[key.bucket];
  if (indexUsable_) {
    if (!index_.empty()) {
      const IndexSlot& slot = Probe(word, key);
      if (slot.entry != kFreeSlot) return &EntryAt(slot.entry);
    }
  } else {
    // Every entry in a bucket has a complete text: Load links only entries
    // whose text resolves, and FindOrInsert stores the text before it links
    // the entry. So the walk reads texts in place.
    for (DictEntry* entry : list) {
      if (CompareWords(LinkedText(*entry), word) == 0) return entry;
    }
  }
  if (!insert) return nullptr;

  const std::size_t length = key.length;
  if (length > kMaxWordLength) return nullptr;

  // Everything that can fail comes first, so a failure leaves no trace.
  if (indexUsable_ && !ReserveIndexSlot()) return nullptr;
  if (!store_detail::ReserveOneMore(list)) return nullptr;
  std::unique_ptr<DictRootBlock> freshRoot;
  if (roots_.empty() || roots_.back()->used >= DictRootBlock::kCapacity) {
    freshRoot = store_detail::NewBlock<DictRootBlock>();
    if (!freshRoot || !store_detail::ReserveOneMore(roots_)) return nullptr;
  }
  store_detail::TextPlacement<DictWordsBlock> placement;
  if (!placement.Prepare(words_, wordsFree_, length)) return nullptr;
  if (placement.NeedsNewBlock() && !store_detail::ReserveOneMore(words_)) return nullptr;

  if (freshRoot) roots_.push_back(std::move(freshRoot));
  DictRootBlock& root = *roots_.back();
  DictEntry* entry = &root.entries[root.used++];
  entry->wordOffset = placement.Commit(words_, wordsFree_, word, length, nullptr);
  entry->occurrenceCount = 0;
  entry->chainHead = kNoRecord;
  list.push_back(entry);
  const std::uint32_t number = EntryNumber(roots_.size() - 1, root.used - 1);
  if (number == kFreeSlot) {
    DropIndex();  // more entries than a slot can number: the walk serves
  } else if (indexUsable_) {
    // Room was reserved above, and the word is not in the index.
    Probe(word, key) = IndexSlot{number, IndexKey(key.hash, key.bucket)};
    ++indexed_;
  }
  return entry;
}

const char* Dictionary::WordText(std::uint32_t offset) const {
  if (mapped_) return mapped_->WordText(offset);
  return store_detail::ResolveText(words_, offset);
}

const char* Dictionary::MappedText(const DictEntry& entry) const {
  return mapped_->WordText(entry.wordOffset);
}

std::size_t Dictionary::EntryRunCount() const {
  return mapped_ ? mapped_->EntryRunCount() : roots_.size();
}

std::span<const DictEntry> Dictionary::EntryRun(std::size_t i) const {
  if (mapped_) return mapped_->EntryRun(i);
  return {roots_[i]->entries, std::min(roots_[i]->used, DictRootBlock::kCapacity)};
}

void Dictionary::Load(const std::string& windowsFolder) {
  Reset();
  store_detail::LoadBlocks(windowsFolder, kRootFile, roots_, SIZE_MAX);
  store_detail::LoadBlocks(windowsFolder, kWordsFile, words_,
                           store_detail::kMaxTextBlocks<DictWordsBlock>);
  store_detail::RebuildFreeSpace(words_, wordsFree_);

  for (std::size_t b = 0; b < roots_.size(); ++b) {
    DictRootBlock* root = roots_[b].get();
    for (std::uint32_t k = 0; k < root->used; ++k) {
      DictEntry& entry = root->entries[k];
      const char* text = WordText(entry.wordOffset);
      if (text == nullptr) {
        // A damaged entry: unlinked from its offset, so that a word stored
        // later in the free part of a block cannot become its text.
        entry.wordOffset = kNoText;
        continue;
      }
      const std::uint32_t bucket = HashWord(text);
      std::vector<DictEntry*>& list = buckets_[bucket];
      if (!store_detail::ReserveOneMore(list)) continue;
      list.push_back(&entry);
      IndexLinked(EntryNumber(b, k), text, bucket);
    }
  }
}

void Dictionary::LoadForSearching(const std::string& windowsFolder) {
  Reset();
  auto mapped = std::unique_ptr<MappedDictionary>(new (std::nothrow) MappedDictionary);
  if (mapped && mapped->Open(windowsFolder)) {
    mapped_ = std::move(mapped);
    return;
  }
  Load(windowsFolder);
}

Result Dictionary::Save(const std::string& windowsFolder, const char* suffix) {
  // A dictionary loaded for searching holds no blocks: saving it would empty the catalog.
  if (mapped_) return result::NotReady;
  return store_detail::SaveFilePair(windowsFolder, suffix, kRootFile, roots_,
                                    store_detail::EmptyBlocks::LeaveOut, kWordsFile, words_,
                                    store_detail::EmptyBlocks::KeepInner);
}

void Dictionary::Reset() {
  mapped_.reset();
  for (std::vector<DictEntry*>& list : buckets_) {
    std::vector<DictEntry*>().swap(list);
  }
  roots_.clear();
  words_.clear();
  wordsFree_.Clear();
  std::vector<IndexSlot>().swap(index_);
  indexed_ = 0;
  indexUsable_ = true;
}

}  // namespace quorvan
