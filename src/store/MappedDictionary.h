#pragma once
// The dictionary's two files opened for searching: DictRoot.bin and
// DictWords.bin mapped read-only and read in place. Nothing is checked or
// copied at open; an entry is checked when a look-up reaches it, with the
// rules of docs/catalog-dictionary.md, so every look-up answers exactly what
// Dictionary::Load followed by FindOrInsert(..., false) would: the first entry
// in file order whose text resolves and compares equal to the word.
//
// The first few look-ups scan the entries (a search looks up a handful of
// words, and a scan costs less than hashing every word); from then on the
// look-ups go through an index keyed by the folded word, built once from the
// same entries in the same order, so that an engine that searches again and
// again pays for the index once.
//
// Entries and texts point into the read-only mapping: they stay valid until
// Close or destruction and must not be changed.
//
// Thread notes: one thread at a time (a look-up may build the index).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "store/Dictionary.h"
#include "store/MappedBlocks.h"

namespace quorvan {

class MappedDictionary {
 public:
  // Maps both files of the catalog folder `windowsFolder` (ending in '\').
  // Missing files are an empty dictionary. False when a file that exists
  // cannot be mapped; nothing is open then.
  bool Open(const std::string& windowsFolder);
  void Close();

  // The entry of `word`, whose key is `key` (MakeWordKey; a bucket other
  // than the word's finds nothing, as in the bucket walk), or null.
  const DictEntry* Find(const char* word, const WordKey& key);
  // The text at a global word offset, or null (as Dictionary::WordText).
  const char* WordText(std::uint32_t offset) const { return words_.Text(offset); }
  // The entries root block by root block, as Dictionary::EntryRun.
  std::size_t EntryRunCount() const { return roots_.size(); }
  std::span<const DictEntry> EntryRun(std::size_t i) const {
    return {roots_.block(i).entries, roots_.used(i)};
  }

 private:
  struct IndexSlot {
    const DictEntry* entry;  // null: free
    std::uint32_t hash;      // WordKey::hash of the entry's text
  };
  // The first entry, in file order, whose text is `word` (`length` bytes)
  // after folding.
  const DictEntry* Scan(const char* word, std::size_t length) const;
  // Enters every entry whose text resolves into index_, the first of equal
  // words winning. False when no memory can be had (the index stays empty).
  bool BuildIndex();

  store_detail::MappedBlocks<DictRootBlock> roots_;
  store_detail::MappedBlocks<DictWordsBlock> words_;
  std::uint32_t scans_ = 0;       // look-ups answered by a scan so far
  bool indexFailed_ = false;      // no memory for the index: scan on
  std::vector<IndexSlot> index_;  // empty until built
};

}  // namespace quorvan
