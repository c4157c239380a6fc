#include "store/FileTable.h"

#include <bit>
#include <cstring>

#include "store/CatalogBlocks.h"
#include "store/CatalogFiles.h"
#include "store/MappedFileTable.h"

namespace quorvan {

static_assert(std::endian::native == std::endian::little,
              "catalog blocks are stored as they lie in memory");

namespace {

constexpr const char* kRecordFile = catalog_files::kFileMap;
constexpr const char* kNameFile = catalog_files::kFileNames;

}  // namespace

FileTable::FileTable() = default;
FileTable::~FileTable() = default;

Result FileTable::Add(const char* path, FileMapRecord** record, const char** storedPath) {
  if (record) *record = nullptr;
  if (storedPath) *storedPath = nullptr;
  if (path == nullptr || mapped_) return result::NotReady;

  const std::uint32_t id = count_;
  const std::size_t blockIndex = id / FileMapBlock::kCapacity;
  const std::uint32_t slot = id % FileMapBlock::kCapacity;
  const std::size_t length = std::strlen(path);

  // Everything that can fail comes first, so a failure leaves no trace. The
  // record count always ends inside the last block in use or at the start of
  // the next one, so at most one block is appended.
  std::unique_ptr<FileMapBlock> freshBlock;
  if (blockIndex >= records_.size()) {
    if (blockIndex >= kMaxRecordBlocks) return result::OutOfMemory;
    freshBlock = store_detail::NewBlock<FileMapBlock>();
    if (!freshBlock || !store_detail::ReserveOneMore(records_)) return result::OutOfMemory;
  }
  store_detail::TextPlacement<FileNamesBlock> placement;
  if (!placement.Prepare(names_, namesFree_, length)) return result::OutOfMemory;
  if (placement.NeedsNewBlock() && !store_detail::ReserveOneMore(names_)) {
    return result::OutOfMemory;
  }

  if (freshBlock) records_.push_back(std::move(freshBlock));
  FileMapBlock& block = *records_[blockIndex];
  FileMapRecord& added = block.records[slot];
  // A slot beyond a loaded block's used part may hold old bytes; none survive.
  std::memset(&added, 0, sizeof(added));
  added.documentId = id;
  added.nameOffset = placement.Commit(names_, namesFree_, path, length, storedPath);
  block.used = slot + 1;
  ++count_;
  if (record) *record = &added;
  return result::Ok;
}

FileMapRecord* FileTable::Lookup(std::uint32_t id, const char** path) {
  if (mapped_) return const_cast<FileMapRecord*>(mapped_->Lookup(id, path));
  if (path) *path = nullptr;
  const std::size_t blockIndex = id / FileMapBlock::kCapacity;
  if (id >= count_ || blockIndex >= records_.size()) return nullptr;
  FileMapRecord& found = records_[blockIndex]->records[id % FileMapBlock::kCapacity];
  if (found.documentId != id) return nullptr;
  if (path) *path = store_detail::ResolveText(names_, found.nameOffset);
  return &found;
}

void FileTable::Load(const std::string& windowsFolder) {
  Reset();
  store_detail::LoadBlocks(windowsFolder, kRecordFile, records_, kMaxRecordBlocks);
  store_detail::LoadBlocks(windowsFolder, kNameFile, names_,
                           store_detail::kMaxTextBlocks<FileNamesBlock>);
  store_detail::RebuildFreeSpace(names_, namesFree_);

  // A document's id is its position, and only the last block in use may be
  // partly filled. A smaller used field before it is damage: that block is
  // taken as full (records that do not carry their own id are refused by
  // Lookup), so the count lies after every loaded record and new records never
  // land on one.
  std::size_t last = records_.size();
  while (last > 0 && records_[last - 1]->used == 0) --last;
  if (last == 0) return;
  for (std::size_t i = 0; i + 1 < last; ++i) records_[i]->used = FileMapBlock::kCapacity;
  count_ =
      static_cast<std::uint32_t>((last - 1) * FileMapBlock::kCapacity + records_[last - 1]->used);

  for (std::uint32_t id = 0; id < count_; ++id) {
    FileMapRecord& loaded =
        records_[id / FileMapBlock::kCapacity]->records[id % FileMapBlock::kCapacity];
    // A path that does not resolve is unlinked, so that a path stored later in
    // the free part of a name block cannot become its path.
    if (store_detail::ResolveText(names_, loaded.nameOffset) == nullptr)
      loaded.nameOffset = kNoName;
    // Readers take the excerpt as a C string: it must end inside its field.
    if (std::memchr(loaded.excerpt, 0, sizeof(loaded.excerpt)) == nullptr) {
      loaded.excerpt[kExcerptLength] = '\0';
    }
  }
}

void FileTable::LoadForSearching(const std::string& windowsFolder) {
  Reset();
  auto mapped = std::unique_ptr<MappedFileTable>(new (std::nothrow) MappedFileTable);
  if (mapped && mapped->Open(windowsFolder)) {
    count_ = mapped->count();
    mapped_ = std::move(mapped);
    return;
  }
  Load(windowsFolder);
}

Result FileTable::Save(const std::string& windowsFolder, const char* suffix) {
  // A table loaded for searching holds no blocks: saving it would empty the catalog.
  if (mapped_) return result::NotReady;
  return store_detail::SaveFilePair(windowsFolder, suffix, kRecordFile, records_,
                                    store_detail::EmptyBlocks::LeaveOut, kNameFile, names_,
                                    store_detail::EmptyBlocks::KeepInner);
}

void FileTable::Reset() {
  mapped_.reset();
  records_.clear();
  names_.clear();
  namesFree_.Clear();
  count_ = 0;
}

}  // namespace quorvan
