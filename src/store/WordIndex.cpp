/*
 * Opens, grows, flushes and closes the pair of mapped occurrence files behind the inline fast
 * paths of the header. Open picks read-only or fresh-for-writing from the files it finds, maps
 * each file, and reads both counts, clamped to what the mapping holds. AddOccurrencesSlowly
 * records a loss when a count would overflow, grows a full file by one step, then appends. Grow
 * stores the count before remapping; on failure it records the reason and closes the pair. Between
 * those points the counts live only in the members, and Flush and Close write them back into each
 * file's first four bytes.
 */
#include "store/WordIndex.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/DirectorySearch.h"
#include "platform/FileSystem.h"
#include "settings/SettingsFile.h"
#include "store/CatalogFiles.h"
#include "store/Dictionary.h"  // kNoRecord

namespace quorvan {

// Records, positions and counts are read and written in place in the mapped
// files, whose fields are little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::uint64_t kHeaderSize = WordIndex::kHeaderSize;
constexpr std::int32_t kDefaultInitMegabytes = 5;
constexpr std::int32_t kDefaultGrowMegabytes = 1;

std::uint64_t FileSizeOf(const platform::FindRecord& record) {
  // For example, sizeHigh 1 and sizeLow 16 give 4294967312 bytes.
  return (static_cast<std::uint64_t>(record.sizeHigh) << 32) | record.sizeLow;
}

// The count in the first four bytes of a mapped file, limited to the entries
// of `entrySize` bytes that the mapped size can hold.
std::uint32_t ReadCount(const platform::MappedFile& file, std::uint64_t entrySize) {
  if (file.size() < kHeaderSize) return 0;
  std::uint32_t stored = 0;
  std::memcpy(&stored, file.data(), sizeof stored);
  // For example, a 1048576-byte mapping of 16-byte entries has room (1048576 - 4) / 16 = 65535, so
  // a stored 70000 reads as 65535.
  const std::uint64_t room = (file.size() - kHeaderSize) / entrySize;
  return stored < room ? stored : static_cast<std::uint32_t>(room);
}

void WriteCount(platform::MappedFile& file, std::uint32_t count) {
  if (file.data() != nullptr) std::memcpy(file.data(), &count, sizeof count);
}

}  // namespace

WordIndex::WordIndex(const std::string& windowsFolder, const char* suffix)
    : settingsPath_(SettingsFile::GetSettingsPath()),
      wordMapPath_(windowsFolder + catalog_files::kWordMap + suffix),
      wordPosPath_(windowsFolder + catalog_files::kWordPos + suffix) {}

WordIndex::~WordIndex() { Close(); }

std::uint64_t WordIndex::SizeSetting(const char* section, const char* key,
                                     std::int32_t fallback) const {
  std::int32_t megabytes = SettingsFile::ReadInt(settingsPath_, section, key, fallback);
  // For example, an init of 0 counts as 5, which gives 5 * 1048576 = 5242880 bytes.
  if (megabytes <= 0) megabytes = fallback;
  return static_cast<std::uint64_t>(megabytes) * kMegabyte;
}

Result WordIndex::Open(bool load) {
  Close();
  mapGrowStep_ = posGrowStep_ = 0;
  lost_ = false;
  lossReason_.clear();

  std::uint64_t mapSize = 0;
  std::uint64_t posSize = 0;
  readOnly_ = false;
  if (load) {
    platform::FindRecord map;
    platform::FindRecord pos;
    readOnly_ = platform::LookUpFile(wordMapPath_, &map) && FileSizeOf(map) > 0 &&
                platform::LookUpFile(wordPosPath_, &pos);
  }
  if (!readOnly_) {
    mapSize = SizeSetting("WordMap", "init", kDefaultInitMegabytes);
    posSize = SizeSetting("WordPos", "init", kDefaultInitMegabytes);
  }

  if (!wordMap_) wordMap_ = platform::Files().NewMappedFile();
  if (!wordPos_) wordPos_ = platform::Files().NewMappedFile();
  // The objects are kept across Opens and reused; they are null only when none could be made.
  if (!wordMap_ || !wordPos_) return result::CatalogUnavailable;
  const auto access = readOnly_ ? platform::MappedFile::Access::kReadExisting
                                : platform::MappedFile::Access::kWrite;
  if (!wordMap_->Open(wordMapPath_, access)) return result::CatalogUnavailable;
  // Closes the map file already opened, so that a failure leaves neither file open.
  if (!wordPos_->Open(wordPosPath_, access)) {
    wordMap_->Close();
    return result::CatalogUnavailable;
  }
  if (readOnly_) {
    // The sizes of the files as opened: a reader maps what is there.
    mapSize = wordMap_->FileSize();
    posSize = wordPos_->FileSize();
  }

  if (!wordMap_->Map(mapSize) || !wordPos_->Map(posSize)) {
    wordMap_->Close();
    wordPos_->Close();
    return result::CatalogUnavailable;
  }
  recordCount_ = ReadCount(*wordMap_, sizeof(WordMapRecord));
  slotCount_ = ReadCount(*wordPos_, sizeof(std::uint32_t));
  return result::Ok;
}

bool WordIndex::Grow(platform::MappedFile& file, const char* section, std::uint32_t count,
                     std::uint64_t& step) {
  // Storing the count first means a pair closed after a failed growth still carries it.
  WriteCount(file, count);
  if (step == 0) {
    try {
      // The step is read once per Open (Open resets it to 0) and kept for later growths.
      step = SizeSetting(section, "grow", kDefaultGrowMegabytes);
    } catch (const std::bad_alloc&) {
      // Reading the setting needs memory; without it the growth fails like any other.
    }
  }
  // Map releases the old view first, so everything stored so far reaches the file.
  const std::uint64_t wanted = file.size() + step;
  // A step still 0 means the setting could not be read; the growth then fails with no reason text.
  // For example, 5242880 bytes plus a 1048576-byte step gives 6291456, reported as "could not grow
  // to 6 MB".
  if (step != 0 && file.Map(wanted)) return true;
  const char* why = "";
  if (step != 0) {
    switch (file.lastMapFailure()) {
      case platform::MappedFile::MapFailure::kNoDiskSpace: why = ": the disk is full"; break;
      case platform::MappedFile::MapFailure::kNoAddressSpace:
        why = sizeof(void*) == 4
                  ? ": this 32-bit process has no room left in its address space to map it whole"
                    " (2 GB, or 4 GB for a large-address-aware program on a 64-bit system)"
                  : ": the process has no room left in its address space to map it whole";
        break;
      default: break;
    }
  }
  const std::string name =
      section == std::string("WordMap") ? catalog_files::kWordMap : catalog_files::kWordPos;
  char text[64];
  std::snprintf(text, sizeof text, " could not grow to %llu MB",
                static_cast<unsigned long long>(wanted / kMegabyte));
  // Close writes both counts and releases the views, so both files keep what was stored.
  Lose((name + text + why).c_str());
  Close();
  return false;
}

void WordIndex::Lose(const char* reason) {
  lost_ = true;
  // Only the first reason is kept; later losses only set lost_.
  if (!lossReason_.empty()) return;
  try {
    lossReason_ = reason;
  } catch (const std::bad_alloc&) {
    // The loss is still counted; only its description is missing.
  }
}

bool WordIndex::Mapped() const {
  return wordMap_ && wordPos_ && wordMap_->data() != nullptr && wordPos_->data() != nullptr;
}

WordMapRecord* WordIndex::AddOccurrencesSlowly(std::uint32_t documentId, std::uint32_t& chainHead,
                                               std::uint32_t count, std::uint32_t** positions) {
  static_assert(kNoMoreRecords == kNoRecord);
  // Refused without loss when nothing is open for writing; a pair that a
  // failed growth closed has already counted its loss.
  if (readOnly_ || !Mapped()) return nullptr;
  // A count of 65536 gives k = 0, and a count of 65537 gives k = 1.
  const std::uint32_t k = count % 65536;
  // The record index kNoRecord would end every chain, and the slot count must
  // not wrap around.
  if (recordCount_ == kNoRecord) {
    Lose("WordMap.bin holds at most 4294967295 occurrence records");
    return nullptr;
  }
  // For example, slotCount_ 4294967290 with k = 10 is refused, since 10 > 5.
  if (k > UINT32_MAX - slotCount_) {
    Lose("WordPos.bin holds at most 4294967295 positions");
    return nullptr;
  }

  const std::uint64_t recordOffset = kHeaderSize + 16 * static_cast<std::uint64_t>(recordCount_);
  // With a 5242880-byte map and recordCount_ 327679, the offset is 5242868 and 5242868 + 16 >=
  // 5242880, so the file grows before the record is written.
  if (recordOffset + 16 >= wordMap_->size() &&
      !Grow(*wordMap_, "WordMap", recordCount_, mapGrowStep_)) {
    return nullptr;
  }
  const std::uint64_t slotOffset = kHeaderSize + 4 * static_cast<std::uint64_t>(slotCount_);
  if (slotOffset + 4 * static_cast<std::uint64_t>(k) >= wordPos_->size() &&
      !Grow(*wordPos_, "WordPos", slotCount_, posGrowStep_)) {
    return nullptr;
  }

  // The counts advance only here, after both room checks have passed.
  return Append(recordOffset, slotOffset, k, documentId, chainHead, positions);
}

Result WordIndex::Flush() {
  if (readOnly_) return result::Ok;
  // A pair closed by a failed growth still reports WriteFailed through lost_.
  if (!Mapped()) return lost_ ? result::WriteFailed : result::Ok;
  WriteCount(*wordMap_, recordCount_);
  // Remapping at the same size releases the old view, so the counts and the data reach the file;
  // if either view fails to map again, the pair is closed.
  const bool mapAgain = wordMap_->Map(wordMap_->size());
  WriteCount(*wordPos_, slotCount_);
  const bool posAgain = wordPos_->Map(wordPos_->size());
  if (!mapAgain || !posAgain) Close();
  return lost_ ? result::WriteFailed : result::Ok;
}

void WordIndex::Close() {
  // A second Close, as the destructor's after a failed growth, reaches WriteCount with nothing
  // mapped, and WriteCount skips it.
  if (!wordMap_ || !wordPos_) return;
  if (!readOnly_) {
    WriteCount(*wordMap_, recordCount_);
    WriteCount(*wordPos_, slotCount_);
  }
  wordMap_->Unmap();
  wordPos_->Unmap();
  wordMap_->Close();
  wordPos_->Close();
}

}  // namespace quorvan
