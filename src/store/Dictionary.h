#pragma once
// The catalog's word list: every distinct word once, with its occurrence count
// and the head of its chain of occurrence records in the word index. Words
// compare without regard to case through FoldChar. In memory: 1024 hash
// buckets over entries kept in fixed-size blocks; on disk the same blocks,
// whole, in DictRoot.bin (entries) and DictWords.bin (word texts). Entries and
// texts never move while the dictionary lives, so others may hold pointers to
// them until Reset or destruction.
//
// A dictionary loaded for searching (LoadForSearching) reads the two files in
// place through a MappedDictionary instead of holding blocks of its own: it
// answers look-ups and WordText exactly as after Load, takes no new words,
// shows no blocks or buckets, and its entries lie in read-only memory that
// callers must not change.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/Result.h"
#include "store/BlockFreeSpace.h"
#include "store/WordKey.h"

namespace quorvan {

inline constexpr std::uint32_t kNoRecord = 0xFFFFFFFFu;  // ends a chain
inline constexpr std::uint32_t kNoText = 0xFFFFFFFFu;    // word offset before the text is stored
inline constexpr std::uint32_t kMaxWordLength = 99999;   // longest storable word, in bytes

// One word (12 bytes, in memory and on disk, little-endian).
struct DictEntry {
  std::uint32_t wordOffset;       // global offset of the text in the word blocks
  std::uint32_t occurrenceCount;  // occurrences in all indexed documents
  std::uint32_t chainHead;        // newest WordMap.bin record, or kNoRecord
};
static_assert(sizeof(DictEntry) == 12);

struct DictRootBlock {
  static constexpr std::uint32_t kCapacity = 10000;
  std::uint32_t used;
  DictEntry entries[kCapacity];
};
static_assert(sizeof(DictRootBlock) == 120004);

struct DictWordsBlock {
  static constexpr std::uint32_t kCapacity = 100000;
  std::uint32_t used;
  char text[kCapacity];
};
static_assert(sizeof(DictWordsBlock) == 100004);

// The one case folding of the system: 'A'..'Z' to lower case, bytes of the
// fold table (first matching pair wins, one step only), all else unchanged.
std::uint8_t FoldChar(std::uint8_t c);
// Compares two NUL-terminated words byte by byte after folding, bytes taken as
// signed 8-bit numbers: 0 when equal; otherwise the first difference, or -1/1
// when one word is a prefix of the other.
int CompareWords(const char* a, const char* b);
// The word's bucket, 0..1023: h = h * 4 + (signed 8-bit) FoldChar(c) over its bytes.
std::uint32_t HashWord(const char* word);

class MappedDictionary;

class Dictionary {
 public:
  Dictionary();
  ~Dictionary();
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  // The entry of `word` in `bucket` (its HashWord). When absent: with `insert`
  // false, null; with `insert` true a new entry holding this spelling, or null
  // when no memory could be had or the word is longer than kMaxWordLength
  // (nothing is added then).
  DictEntry* FindOrInsert(const char* word, std::uint32_t bucket, bool insert);
  // The same with the word's key worked out by the caller (MakeWordKey; its
  // bucket is the bucket searched).
  DictEntry* FindOrInsert(const char* word, const WordKey& key, bool insert);
  // Asks the processor to fetch the index slot a look-up of `key` starts at,
  // so that a batch of look-ups overlaps its cache misses. Only a hint: it
  // changes nothing and may be given for a key never looked up.
  void Prefetch(const WordKey& key) const {
    if (!indexUsable_ || index_.empty()) return;
    const std::size_t slot = HomeSlot(IndexKey(key.hash, key.bucket), index_.size() - 1);
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(&index_[slot]);
#else
    (void)slot;
#endif
  }

  // The stored text at a global word offset, or null when the offset resolves
  // to no complete text.
  const char* WordText(std::uint32_t offset) const;
  // The stored text of an entry FindOrInsert returned: such an entry's text
  // always resolves, so it is found without WordText's checks (loaded for
  // searching, through the mapping's).
  const char* EntryText(const DictEntry& entry) const {
    return mapped_ ? MappedText(entry) : LinkedText(entry);
  }

  // Every entry, for the few callers that need every word (a query's prefix
  // and accent forms): EntryRun(i) holds the entries of root block i, the
  // runs in file order, so the first of equal words met is the one look-ups
  // find. An entry's text is WordText(entry.wordOffset); an entry whose text
  // is null is one that look-ups never find. The same whether loaded or
  // loaded for searching.
  std::size_t EntryRunCount() const;
  std::span<const DictEntry> EntryRun(std::size_t i) const;

  // Replaces the contents with DictRoot.bin and DictWords.bin of the catalog
  // folder. Missing or short files are not errors. Damaged files are read
  // within bounds (see docs/catalog-dictionary.md): an entry whose text does
  // not resolve is kept in its block but joins no bucket.
  // `windowsFolder` is the catalog folder, ending in '\'.
  void Load(const std::string& windowsFolder);
  // Replaces the contents with the two files of `windowsFolder` (the catalog
  // folder, ending in '\') mapped read-only, for searching only (see above);
  // when a file cannot be mapped, Load serves instead.
  void LoadForSearching(const std::string& windowsFolder);
  // Writes both files into catalog folder `windowsFolder` (blocks with used = 0 are not stored,
  // except an empty word block before a used one, which keeps later offsets). Ok, or the code of
  // the first failure (NotReady when a file could not be created, even with nothing to write;
  // WriteFailed when a write failed); every block is attempted. With a `suffix`, the files' names
  // are followed by it (a build's staging files).
  [[nodiscard]] Result Save(const std::string& windowsFolder, const char* suffix = "");
  // Empties every bucket and frees every block.
  void Reset();

  // Inspection (tests, tools).
  const std::vector<DictEntry*>& Bucket(std::uint32_t bucket) const { return buckets_[bucket]; }
  std::size_t RootBlockCount() const { return roots_.size(); }
  const DictRootBlock& RootBlock(std::size_t i) const { return *roots_[i]; }
  std::size_t WordBlockCount() const { return words_.size(); }
  const DictWordsBlock& WordBlock(std::size_t i) const { return *words_[i]; }

 private:
  // An index beside the buckets, keyed by bucket and folded word: it yields
  // exactly the entry the bucket walk would (the first of its bucket that
  // compares equal), in about one probe instead of a walk of the bucket. It
  // holds no entry of its own; when it cannot be built for want of memory the
  // dictionary walks the buckets instead until the next Reset.
  //
  // A slot is 8 bytes, so that a probe's run of slots shares a cache line:
  // the entry by its number (root block x 2^14 + position, so that it is
  // found by shifts; a root block holds fewer entries) and a key of
  // the word's bucket in the low bits under the high bits of its hash, which
  // turns nearly every other word away without reading its entry or text.
  struct IndexSlot {
    std::uint32_t entry;  // kFreeSlot: free
    std::uint32_t key;    // IndexKey
  };
  static constexpr std::uint32_t kFreeSlot = 0xFFFFFFFFu;
  static std::uint32_t IndexKey(std::uint32_t hash, std::uint32_t bucket) {
    return (hash & ~(kWordBuckets - 1)) | bucket;
  }
  static constexpr unsigned kEntryBits = 14;
  static_assert(DictRootBlock::kCapacity <= (1u << kEntryBits));
  // The number of entry `position` of root block `block`, or kFreeSlot when
  // there are too many blocks to number.
  static std::uint32_t EntryNumber(std::size_t block, std::uint32_t position) {
    if (block >= (kFreeSlot >> kEntryBits)) return kFreeSlot;
    return static_cast<std::uint32_t>(block << kEntryBits) | position;
  }
  DictEntry& EntryAt(std::uint32_t number) const {
    return roots_[number >> kEntryBits]->entries[number & ((1u << kEntryBits) - 1)];
  }
  // The slot of the word in `bucket`, or the free slot where it would go.
  IndexSlot& Probe(const char* word, const WordKey& key);
  // Room for one more entry in the index (doubling it when half full). False
  // when no memory could be had; the index is unchanged then.
  bool ReserveIndexSlot();
  // Gives the index up: look-ups walk the buckets until the next Reset.
  void DropIndex();
  // Enters linked entry `number` of `bucket` while loading, unless an equal
  // word is indexed already; gives the index up when memory runs out.
  void IndexLinked(std::uint32_t number, const char* text, std::uint32_t bucket);
  const char* MappedText(const DictEntry& entry) const;
  const char* LinkedText(const DictEntry& entry) const {
    return words_[entry.wordOffset / DictWordsBlock::kCapacity]->text +
           entry.wordOffset % DictWordsBlock::kCapacity;
  }

  std::unique_ptr<MappedDictionary> mapped_;  // set while loaded for searching
  std::vector<IndexSlot> index_;
  std::size_t indexed_ = 0;  // entries in index_
  bool indexUsable_ = true;  // false: walk the buckets
  std::array<std::vector<DictEntry*>, kWordBuckets> buckets_;
  std::vector<std::unique_ptr<DictRootBlock>> roots_;
  std::vector<std::unique_ptr<DictWordsBlock>> words_;
  store_detail::BlockFreeSpace wordsFree_;  // first fit over words_
};

}  // namespace quorvan
