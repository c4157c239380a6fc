#pragma once
// The list of indexed documents. Document id d is the index of its record:
// record block d / 500, record d % 500. Paths live packed in name blocks. In
// memory and on disk (FileMap.bin, FileNames.bin) the same fixed-size blocks,
// stored whole. Records and stored paths never move until Reset or destruction.
//
// A table loaded for searching (LoadForSearching) reads the two files in
// place through a MappedFileTable instead of holding blocks of its own: it
// answers count and Lookup exactly as after Load, takes no new documents
// (Add: NotReady), shows no blocks, and its records lie in read-only memory
// that callers must not change.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "store/BlockFreeSpace.h"

namespace quorvan {

inline constexpr std::uint32_t kExcerptLength = 200;   // excerpt bytes, NUL not counted
inline constexpr std::uint32_t kNoName = 0xFFFFFFFFu;  // name offset of a record without a path

// One document (216 bytes, in memory and on disk, little-endian).
struct FileMapRecord {
  std::uint32_t documentId;  // the record's own index
  std::uint32_t wordCount;   // tokens of the document (set by the indexer)
  char excerpt[204];         // first tokens, NUL-terminated, at most 200 characters
  std::uint32_t nameOffset;  // global offset of the path in the name blocks
};
static_assert(sizeof(FileMapRecord) == 216);

struct FileMapBlock {
  static constexpr std::uint32_t kCapacity = 500;
  std::uint32_t used;
  FileMapRecord records[kCapacity];
};
static_assert(sizeof(FileMapBlock) == 108004);

struct FileNamesBlock {
  static constexpr std::uint32_t kCapacity = 25000;
  std::uint32_t used;
  char text[kCapacity];
};
static_assert(sizeof(FileNamesBlock) == 25004);

// Record blocks whose every id fits a u32.
inline constexpr std::size_t kMaxRecordBlocks = 0xFFFFFFFFu / FileMapBlock::kCapacity;

class MappedFileTable;

class FileTable {
 public:
  FileTable();
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Appends a document with the next id. Ok and the new record and stored
  // path (when asked for); OutOfMemory when a block cannot be had or the path
  // is too long for a name block (25000 bytes or more); NotReady for a
  // null path. Nothing is added on failure, and the out-parameters are null.
  [[nodiscard]] Result Add(const char* path, FileMapRecord** record, const char** storedPath);

  // The record of document `id`, or null when there is none (also when the
  // stored record carries another id: a damaged record); *path (when given)
  // receives the stored path, or null when it cannot be resolved.
  FileMapRecord* Lookup(std::uint32_t id, const char** path);

  // Replaces the contents with FileMap.bin and FileNames.bin of the catalog
  // folder; missing or short files are not errors. Damaged files are read
  // within bounds (see docs/catalog-filetable.md): ids stay positions, and new
  // records and paths never overwrite loaded ones.
  // `windowsFolder` is the catalog folder, ending in '\'.
  void Load(const std::string& windowsFolder);
  // Replaces the contents with the two files of `windowsFolder` (the catalog
  // folder, ending in '\') mapped read-only, for searching only (see above);
  // when a file cannot be mapped, Load serves instead.
  void LoadForSearching(const std::string& windowsFolder);
  // Writes both files into catalog folder `windowsFolder`; result and suffix as Dictionary::Save.
  [[nodiscard]] Result Save(const std::string& windowsFolder, const char* suffix = "");
  void Reset();

  std::uint32_t count() const { return count_; }
  std::size_t RecordBlockCount() const { return records_.size(); }
  const FileMapBlock& RecordBlock(std::size_t i) const { return *records_[i]; }
  std::size_t NameBlockCount() const { return names_.size(); }
  const FileNamesBlock& NameBlock(std::size_t i) const { return *names_[i]; }

 private:
  std::unique_ptr<MappedFileTable> mapped_;  // set while loaded for searching
  std::vector<std::unique_ptr<FileMapBlock>> records_;
  std::vector<std::unique_ptr<FileNamesBlock>> names_;
  store_detail::BlockFreeSpace namesFree_;  // first fit over names_
  std::uint32_t count_ = 0;
};

}  // namespace quorvan
