/*
 * Reads the record and name files in place through two read-only block mappings, and answers
 * look-ups from them without loading anything. Open derives the record count from the blocks' used
 * fields alone. Lookup checks each record only when it is asked for. A record whose excerpt field
 * has no NUL is copied once into cut_, and that copy is returned from then on. Close drops the
 * mappings, the count and every copy, so pointers handed out before stay valid only until then.
 */
#include "store/MappedFileTable.h"
#include "store/CatalogFiles.h"

#include <cstring>
#include <new>

namespace quorvan {

bool MappedFileTable::Open(const std::string& windowsFolder) {
  Close();
  if (!records_.Open(windowsFolder + catalog_files::kFileMap, kMaxRecordBlocks) ||
      !names_.Open(windowsFolder + catalog_files::kFileNames,
                   store_detail::kMaxTextBlocks<FileNamesBlock>)) {
    Close();
    return false;
  }
  // Every block before the last one in use counts as full (see FileTable::Load).
  std::size_t last = records_.size();
  while (last > 0 && records_.used(last - 1) == 0) --last;
  if (last > 0) {
    // With blocks whose used fields are 500, 12, 30 and 0, last is 3 and the count is 2 * 500 + 30
    // = 1030; the middle block's 12 is not consulted.
    count_ =
        static_cast<std::uint32_t>((last - 1) * FileMapBlock::kCapacity + records_.used(last - 1));
  }
  return true;
}

void MappedFileTable::Close() {
  records_.Close();
  names_.Close();
  count_ = 0;
  cut_.clear();
}

const FileMapRecord* MappedFileTable::Lookup(std::uint32_t id, const char** path) {
  if (path) *path = nullptr;
  if (id >= count_) return nullptr;
  const FileMapRecord* found =
      &records_.block(id / FileMapBlock::kCapacity).records[id % FileMapBlock::kCapacity];
  if (found->documentId != id) return nullptr;
  if (std::memchr(found->excerpt, 0, sizeof(found->excerpt)) == nullptr) {
    try {
      std::unique_ptr<FileMapRecord>& copy = cut_[id];
      if (!copy) {
        copy = std::make_unique<FileMapRecord>(*found);
        copy->excerpt[kExcerptLength] = '\0';
      }
      found = copy.get();
    } catch (const std::bad_alloc&) {
      // Removes the empty entry that operator[] just made, so that no null copy stays in the map.
      cut_.erase(id);
      return nullptr;
    }
  }
  if (path) *path = names_.Text(found->nameOffset);
  return found;
}

}  // namespace quorvan
