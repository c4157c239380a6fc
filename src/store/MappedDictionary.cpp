#include "store/MappedDictionary.h"
#include "store/CatalogFiles.h"

#include <new>
#include <stdexcept>

namespace quorvan {

namespace {

// Look-ups answered by scanning before the index is built. A scan reads each
// entry and a byte or two of its text; the index hashes every text once,
// which costs more than this many scans. A search through the tool looks up
// a few words and never builds it; an engine that keeps searching soon does.
constexpr std::uint32_t kScannedLookups = 4;

}  // namespace

bool MappedDictionary::Open(const std::string& windowsFolder) {
  Close();
  if (!roots_.Open(windowsFolder + catalog_files::kDictRoot, SIZE_MAX) ||
      !words_.Open(windowsFolder + catalog_files::kDictWords,
                   store_detail::kMaxTextBlocks<DictWordsBlock>)) {
    Close();
    return false;
  }
  return true;
}

void MappedDictionary::Close() {
  roots_.Close();
  words_.Close();
  scans_ = 0;
  indexFailed_ = false;
  std::vector<IndexSlot>().swap(index_);
}

const DictEntry* MappedDictionary::Scan(const char* word, std::size_t length) const {
  for (std::size_t b = 0; b < roots_.size(); ++b) {
    const DictEntry* entries = roots_.block(b).entries;
    const std::uint32_t used = roots_.used(b);
    for (std::uint32_t k = 0; k < used; ++k) {
      const std::uint32_t offset = entries[k].wordOffset;
      const std::size_t index = offset / DictWordsBlock::kCapacity;
      if (index >= words_.size()) continue;
      const std::uint32_t position = offset % DictWordsBlock::kCapacity;
      const std::uint32_t textUsed = words_.used(index);
      // The word and its NUL must lie inside the used part for the text to
      // resolve as this word.
      if (position >= textUsed || length >= textUsed - position) continue;
      if (StoredTextIs(words_.block(index).text + position, word, length)) return &entries[k];
    }
  }
  return nullptr;
}

bool MappedDictionary::BuildIndex() {
  std::size_t entries = 0;
  for (std::size_t b = 0; b < roots_.size(); ++b) entries += roots_.used(b);
  std::size_t slots = 1024;
  while (slots < entries * 2) slots *= 2;
  try {
    index_.assign(slots, IndexSlot{nullptr, 0});
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  const std::size_t mask = slots - 1;
  for (std::size_t b = 0; b < roots_.size(); ++b) {
    const DictEntry* block = roots_.block(b).entries;
    const std::uint32_t used = roots_.used(b);
    for (std::uint32_t k = 0; k < used; ++k) {
      const char* text = words_.Text(block[k].wordOffset);
      if (text == nullptr) continue;  // an entry without a text is never found
      const WordKey key = MakeWordKey(text);
      std::size_t i = HomeSlot(key.hash, mask);
      for (; index_[i].entry != nullptr; i = (i + 1) & mask) {
        if (index_[i].hash == key.hash &&
            CompareWords(words_.Text(index_[i].entry->wordOffset), text) == 0) {
          break;  // an equal word earlier in the file wins
        }
      }
      if (index_[i].entry == nullptr) index_[i] = IndexSlot{&block[k], key.hash};
    }
  }
  return true;
}

const DictEntry* MappedDictionary::Find(const char* word, const WordKey& key) {
  if (word == nullptr) return nullptr;
  const WordKey own = MakeWordKey(word);
  // Equal words share their bucket: another bucket holds no entry of this word.
  if (key.bucket != own.bucket) return nullptr;
  if (index_.empty()) {
    if (indexFailed_ || scans_ < kScannedLookups) {
      ++scans_;
      return Scan(word, own.length);
    }
    if (!BuildIndex()) {
      indexFailed_ = true;
      return Scan(word, own.length);
    }
  }
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = HomeSlot(own.hash, mask); index_[i].entry != nullptr; i = (i + 1) & mask) {
    const IndexSlot& slot = index_[i];
    if (slot.hash == own.hash && CompareWords(words_.Text(slot.entry->wordOffset), word) == 0) {
      return slot.entry;
    }
  }
  return nullptr;
}

}  // namespace quorvan
