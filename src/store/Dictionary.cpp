#include "store/Dictionary.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

#include "store/CatalogBlocks.h"
#include "store/MappedDictionary.h"

namespace quorvan {

static_assert(std::endian::native == std::endian::little,
              "catalog blocks are stored as they lie in memory");

namespace {

using store_detail::BlockList;

constexpr const char* kRootFile = "DictRoot.bin";
constexpr const char* kWordsFile = "DictWords.bin";

// A folded byte taken as a signed 8-bit number.
inline int SignedFold(char c) {
  return static_cast<std::int8_t>(kFoldTable[static_cast<std::uint8_t>(c)]);
}

// Whether the NUL-terminated stored text folds to the same bytes as the
// `length` bytes of `word` (which hold no NUL). The comparison stops at a
// shorter stored text's NUL (only 0 folds to 0), so it never reads past it.
bool StoredWordIs(const char* stored, const char* word, std::size_t length) {
  return FoldedBytesEqual(stored, word, length) && stored[length] == '\0';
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
  for (std::size_t i = 0; i < length; ++i) builder.Add(kFoldTable[static_cast<std::uint8_t>(word[i])]);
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

Dictionary::IndexSlot& Dictionary::Probe(const char* word, const WordKey& key) {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = HomeSlot(key.hash, mask);; i = (i + 1) & mask) {
    IndexSlot& slot = index_[i];
    if (slot.entry == nullptr) return slot;
    if (slot.hash == key.hash && slot.bucket == key.bucket) {
      if (StoredWordIs(LinkedText(*slot.entry), word, key.length)) return slot;
    }
  }
}

bool Dictionary::ReserveIndexSlot() {
  // At most half full, so every probe ends at a free slot soon.
  if (!index_.empty() && (indexed_ + 1) * 2 <= index_.size()) return true;
  std::vector<IndexSlot> larger;
  try {
    larger.assign(index_.empty() ? kFirstIndexSize : index_.size() * 2, IndexSlot{nullptr, 0, 0});
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  const std::size_t mask = larger.size() - 1;
  for (const IndexSlot& slot : index_) {
    if (slot.entry == nullptr) continue;
    std::size_t i = HomeSlot(slot.hash, mask);
    while (larger[i].entry != nullptr) i = (i + 1) & mask;
    larger[i] = slot;
  }
  index_.swap(larger);
  return true;
}

void Dictionary::IndexLinked(DictEntry& entry, const char* text, std::uint32_t bucket) {
  if (!indexUsable_) return;
  if (!ReserveIndexSlot()) {
    // Without the index every look-up walks the buckets, which hold everything.
    indexUsable_ = false;
    std::vector<IndexSlot>().swap(index_);
    indexed_ = 0;
    return;
  }
  WordKey key = MakeWordKey(text);
  key.bucket = bucket;
  IndexSlot& slot = Probe(text, key);
  if (slot.entry != nullptr) return;  // an equal word earlier in the bucket wins, as in the walk
  slot = IndexSlot{&entry, key.hash, bucket};
  ++indexed_;
}

DictEntry* Dictionary::FindOrInsert(const char* word, const WordKey& key, bool insert) {
  if (word == nullptr || key.bucket >= kWordBuckets) return nullptr;
  if (mapped_) return insert ? nullptr : const_cast<DictEntry*>(mapped_->Find(word, key));
  std::vector<DictEntry*>& list = buckets_[key.bucket];
  if (indexUsable_) {
    if (!index_.empty()) {
      IndexSlot& slot = Probe(word, key);
      if (slot.entry != nullptr) return slot.entry;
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
  if (indexUsable_) {
    // Room was reserved above, and the word is not in the index.
    Probe(word, key) = IndexSlot{entry, key.hash, key.bucket};
    ++indexed_;
  }
  return entry;
}

const char* Dictionary::WordText(std::uint32_t offset) const {
  if (mapped_) return mapped_->WordText(offset);
  return store_detail::ResolveText(words_, offset);
}

void Dictionary::Load() {
  Reset();
  store_detail::LoadBlocks(kRootFile, roots_, SIZE_MAX);
  store_detail::LoadBlocks(kWordsFile, words_, store_detail::kMaxTextBlocks<DictWordsBlock>);
  store_detail::RebuildFreeSpace(words_, wordsFree_);

  for (const std::unique_ptr<DictRootBlock>& root : roots_) {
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
      IndexLinked(entry, text, bucket);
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
  Load();
}

Result Dictionary::Save(const char* suffix) {
  // A dictionary loaded for searching holds no blocks: saving it would empty the catalog.
  if (mapped_) return result::NotReady;
  return store_detail::SaveFilePair(suffix, kRootFile, roots_, store_detail::EmptyBlocks::LeaveOut,
                                    kWordsFile, words_, store_detail::EmptyBlocks::KeepInner);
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
