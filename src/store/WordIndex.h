#pragma once
// Where every word occurs: WordMap.bin holds one 16-byte record per pair of
// word and document, WordPos.bin one u32 slot per occurrence (its position).
// A word's records are chained newest first through `previousRecord`, starting
// at its dictionary entry's chain head. Both files are mapped whole; each
// keeps its full mapped size (whole megabytes) and the count in its first four
// bytes says how much is used.
//
// Opening for searching maps the pair read-only and shared; opening for
// building creates it afresh, exclusively. This sharing is the catalog's only
// lock: many searching engines, or one building engine, never both.
//
// Sizes come from the settings when they are first needed: "WordMap" and
// "WordPos", keys "init" (MB of a new file, read when the pair is created)
// and "grow" (MB added when a file is full, read at its first growth after
// Open and kept for its later ones), defaults 5 and 1. A value of zero or less, which would give
// a file no room, counts as its default. Every step is a whole megabyte, so
// one step always holds the largest single request (16 bytes of WordMap.bin,
// 4 x 65535 bytes of WordPos.bin).
//
// Both files are made through the file system seam (platform/FileSystem.h).
//
// A count in a file's first four bytes that is larger than the file can hold
// (a damaged catalog) is read as the number of whole entries the file holds.

#include <cstdint>
#include <memory>
#include <string>

#include "base/Result.h"
#include "platform/MappedFile.h"

namespace quorvan {

inline constexpr std::uint32_t kMaxPositionsPerRecord = 65535;
inline constexpr std::uint64_t kMegabyte = 1048576;

// One occurrence record (16 bytes, little-endian).
struct WordMapRecord {
  std::uint32_t documentId;
  std::uint16_t positionCount;   // 1 .. 65535
  std::uint16_t reserved;        // never written; 0
  std::uint32_t firstSlot;       // first of the record's slots in WordPos.bin
  std::uint32_t previousRecord;  // older record of the same word, or kNoRecord
};
static_assert(sizeof(WordMapRecord) == 16);

class WordIndex {
 public:
  // Bytes before the first record or slot: the count.
  static constexpr std::uint64_t kHeaderSize = 4;

  // Fixes the settings path and both file paths: catalog folder
  // `windowsFolder` (ending in '\') and the files' names followed by `suffix`
  // (a build's staging files).
  explicit WordIndex(const std::string& windowsFolder, const char* suffix = "");
  ~WordIndex();  // Close()
  WordIndex(const WordIndex&) = delete;
  WordIndex& operator=(const WordIndex&) = delete;

  // load true: opens the existing pair read-only for searching (or creates it
  // afresh when WordMap.bin is missing or empty or WordPos.bin is missing);
  // load false: creates the pair afresh for building. Ok or CatalogUnavailable.
  [[nodiscard]] Result Open(bool load);

  // Appends a record for document `documentId` with `count` % 65536 reserved
  // position slots and links it into the chain whose head is `chainHead`
  // (updated to the new record). Returns the record and sets *positions to the
  // first reserved slot, which the caller fills; null on failure: nothing is
  // open, the pair is read-only, a count would overflow, or a file could not
  // grow. A failed growth closes the pair; both files then keep everything
  // stored so far, with correct counts, and later calls return null.
  // Inline for the common case (both files mapped for writing, with room);
  // everything else, growth included, goes through AddOccurrencesSlowly.
  WordMapRecord* AddOccurrences(std::uint32_t documentId, std::uint32_t& chainHead,
                                std::uint32_t count, std::uint32_t** positions) {
    const std::uint32_t k = count % 65536;
    if (!readOnly_ && wordMap_ && wordPos_ && recordCount_ != kNoMoreRecords &&
        k <= UINT32_MAX - slotCount_) {
      const std::uint64_t recordOffset =
          kHeaderSize + 16 * static_cast<std::uint64_t>(recordCount_);
      const std::uint64_t slotOffset = kHeaderSize + 4 * static_cast<std::uint64_t>(slotCount_);
      if (wordMap_->data() != nullptr && wordPos_->data() != nullptr &&
          recordOffset + 16 < wordMap_->size() &&
          slotOffset + 4 * static_cast<std::uint64_t>(k) < wordPos_->size()) {
        return Append(recordOffset, slotOffset, k, documentId, chainHead, positions);
      }
    }
    return AddOccurrencesSlowly(documentId, chainHead, count, positions);
  }

  // The record at `index`, or null when the index is not below the record
  // count or nothing is mapped. Inline: the search walks chains through it.
  const WordMapRecord* GetRecord(std::uint32_t index) const {
    const std::uint8_t* base = wordMap_ ? wordMap_->data() : nullptr;
    if (base == nullptr || index >= recordCount_) return nullptr;
    return reinterpret_cast<const WordMapRecord*>(base + kHeaderSize +
                                                  16 * static_cast<std::uint64_t>(index));
  }

  // The positions of `record`: its whole list of positionCount slots, or null
  // when any of them lies outside the used slots (a damaged catalog) or nothing
  // is mapped.
  const std::uint32_t* GetPositions(const WordMapRecord& record) const {
    const std::uint8_t* base = wordPos_ ? wordPos_->data() : nullptr;
    if (base == nullptr || record.firstSlot >= slotCount_ ||
        static_cast<std::uint64_t>(record.firstSlot) + record.positionCount > slotCount_) {
      return nullptr;
    }
    return reinterpret_cast<const std::uint32_t*>(base + kHeaderSize +
                                                  4 * static_cast<std::uint64_t>(record.firstSlot));
  }

  // Writes both counts and hands everything written to the files by releasing
  // and re-mapping both views; the index stays usable. Ok (nothing to do when
  // nothing is open or the pair is read-only). Should a view not map again,
  // the data has still reached the files; the pair is then closed.
  // WriteFailed when, since Open, an AddOccurrences of the open writable pair
  // was refused for a growth or a count (occurrences were lost, so the index
  // is not complete).
  [[nodiscard]] Result Flush();
  // Writes both counts (unless read-only) and releases everything.
  void Close();

  // True once an AddOccurrences of the open writable pair was refused (see
  // Flush): the index is not complete, and a build should stop there.
  bool occurrencesLost() const { return lost_; }
  // What was refused, naming the limit met, for the user: the file that could
  // not grow, the size it was to reach and why (a full disk, no address space
  // left to map it whole), or the count a file cannot go past. Empty while
  // nothing was lost.
  const std::string& lossReason() const { return lossReason_; }

  bool isReadOnly() const { return readOnly_; }
  std::uint32_t recordCount() const { return recordCount_; }
  std::uint32_t slotCount() const { return slotCount_; }
  const std::string& wordMapPath() const { return wordMapPath_; }
  const std::string& wordPosPath() const { return wordPosPath_; }
  // The mapped sizes in bytes (0 while not mapped).
  std::uint64_t wordMapSize() const { return wordMap_ ? wordMap_->size() : 0; }
  std::uint64_t wordPosSize() const { return wordPos_ ? wordPos_->size() : 0; }

 private:
  // The record index that would end every chain (kNoRecord): never given out.
  static constexpr std::uint32_t kNoMoreRecords = 0xFFFFFFFFu;

  // AddOccurrences when the inline case does not hold: refusals and growth.
  WordMapRecord* AddOccurrencesSlowly(std::uint32_t documentId, std::uint32_t& chainHead,
                                      std::uint32_t count, std::uint32_t** positions);
  // Writes the record at `recordOffset` with `k` slots from `slotOffset`, both
  // inside the mapped files, and links it into the chain.
  WordMapRecord* Append(std::uint64_t recordOffset, std::uint64_t slotOffset, std::uint32_t k,
                        std::uint32_t documentId, std::uint32_t& chainHead,
                        std::uint32_t** positions) {
    auto* record = reinterpret_cast<WordMapRecord*>(wordMap_->data() + recordOffset);
    record->documentId = documentId;
    record->positionCount = static_cast<std::uint16_t>(k);
    record->firstSlot = slotCount_;
    record->previousRecord = chainHead;
    *positions = reinterpret_cast<std::uint32_t*>(wordPos_->data() + slotOffset);
    slotCount_ += k;
    chainHead = recordCount_;
    ++recordCount_;
    return record;
  }
  // Size in bytes of a new file, or of one growth step, from `section`/`key`.
  std::uint64_t SizeSetting(const char* section, const char* key, std::int32_t fallback) const;
  // True when both files are mapped.
  bool Mapped() const;
  // Grows `file` by one "grow" step of `section`; closes the pair on failure.
  // `step` is the step in bytes, read from the settings when still 0.
  bool Grow(platform::MappedFile& file, const char* section, std::uint32_t count,
            std::uint64_t& step);
  // Marks occurrences as lost, keeping the first reason given.
  void Lose(const char* reason);

  std::string settingsPath_;
  std::string wordMapPath_;
  std::string wordPosPath_;
  bool readOnly_ = false;
  // Made by Open; null before the first Open or when no memory could be had.
  std::unique_ptr<platform::MappedFile> wordMap_;
  std::unique_ptr<platform::MappedFile> wordPos_;
  std::uint32_t recordCount_ = 0;
  std::uint32_t slotCount_ = 0;
  std::uint64_t mapGrowStep_ = 0;  // bytes; 0 until the first growth reads it
  std::uint64_t posGrowStep_ = 0;
  bool lost_ = false;  // an AddOccurrences was refused since Open (see Flush)
  std::string lossReason_;
};

}  // namespace quorvan
