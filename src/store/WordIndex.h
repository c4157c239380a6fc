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

#include <cstdint>
#include <string>

#include "core/ResultCodes.h"
#include "platform/MappedFile.h"

namespace quorvan {

inline constexpr std::uint32_t kMaxPositionsPerRecord = 65535;

// One occurrence record (16 bytes, little-endian).
struct WordMapRecord {
  std::uint32_t documentId;
  std::uint16_t positionCount;  // 1 .. 65535
  std::uint16_t reserved;       // never written; 0
  std::uint32_t firstSlot;      // first of the record's slots in WordPos.bin
  std::uint32_t previousRecord; // older record of the same word, or kNoRecord
};
static_assert(sizeof(WordMapRecord) == 16);

class WordIndex {
 public:
  // Fixes the settings path, the catalog folder and both file paths.
  WordIndex();
  ~WordIndex();  // Close()
  WordIndex(const WordIndex&) = delete;
  WordIndex& operator=(const WordIndex&) = delete;

  // load true: opens the existing pair read-only for searching (or creates it
  // afresh when WordMap.bin is missing or empty or WordPos.bin is missing);
  // load false: creates the pair afresh for building. Ok or CatalogUnavailable.
  Result Open(bool load);

  // Appends a record for document `documentId` with `count` % 65536 reserved
  // position slots and links it into the chain whose head is `chainHead`
  // (updated to the new record). Returns the record and sets *positions to the
  // first reserved slot, which the caller fills; null on failure.
  WordMapRecord* AddOccurrences(std::uint32_t documentId, std::uint32_t& chainHead,
                                std::uint32_t count, std::uint32_t** positions);

  // The record at `index`, or null when the index is not below the record
  // count or nothing is mapped.
  const WordMapRecord* GetRecord(std::uint32_t index) const;

  // The positions of `record`: its whole list of positionCount slots, or null
  // when any of them lies outside the used slots (a damaged catalog) or nothing
  // is mapped.
  const std::uint32_t* GetPositions(const WordMapRecord& record) const;

  // Writes both counts and re-maps both views; the index stays usable. Ok.
  Result Flush();
  // Writes both counts (unless read-only) and releases everything.
  void Close();

  bool is_read_only() const { return readOnly_; }
  std::uint32_t recordCount() const { return recordCount_; }
  std::uint32_t slotCount() const { return slotCount_; }
  const std::string& wordMapPath() const { return wordMapPath_; }
  const std::string& wordPosPath() const { return wordPosPath_; }

 private:
  std::string settingsPath_;
  std::string wordMapPath_;
  std::string wordPosPath_;
  bool readOnly_ = false;
  platform::MappedFile wordMap_;
  platform::MappedFile wordPos_;
  std::uint32_t recordCount_ = 0;
  std::uint32_t slotCount_ = 0;
};

}  // namespace quorvan
