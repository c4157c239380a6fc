#pragma once
// The file table's two files opened for searching: FileMap.bin and
// FileNames.bin mapped read-only and read in place. At open only the blocks'
// `used` fields are read (for the record count); a record is checked when it
// is looked up, with the rules of docs/catalog-filetable.md, so every look-up
// answers what FileTable::Load followed by Lookup would: the same record
// bytes, the same path or none.
//
// A record whose excerpt has no NUL in its field cannot be cut in the
// read-only mapping: its first look-up makes a copy cut to 200 characters,
// which that record's look-ups return from then on.
//
// Records and paths point into the mapping (or the copies): they stay valid
// until Close or destruction and must not be changed.
//
// Thread notes: one thread at a time (a look-up may make a copy).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "store/FileTable.h"
#include "store/MappedBlocks.h"

namespace quorvan {

class MappedFileTable {
 public:
  // Maps both files of the catalog folder `windowsFolder` (ending in '\').
  // Missing files are an empty table. False when a file that exists cannot
  // be mapped; nothing is open then.
  bool Open(const std::string& windowsFolder);
  void Close();

  // As FileTable::count after a load.
  std::uint32_t count() const { return count_; }
  // As FileTable::Lookup after a load; null also when no memory can be had
  // for the copy of a record whose excerpt must be cut.
  const FileMapRecord* Lookup(std::uint32_t id, const char** path);

 private:
  store_detail::MappedBlocks<FileMapBlock> records_;
  store_detail::MappedBlocks<FileNamesBlock> names_;
  std::uint32_t count_ = 0;
  std::unordered_map<std::uint32_t, std::unique_ptr<FileMapRecord>> cut_;
};

}  // namespace quorvan
