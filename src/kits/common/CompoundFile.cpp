/*
 * Opens a compound file held in memory and reads streams from its root storage. Open must run
 * first: it checks the header, gathers the FAT's sector list from the header and the DIFAT chain,
 * loads the FAT, reads the directory chain into entries, then loads the mini FAT and the mini
 * stream. Chain walks a FAT and refuses sector numbers that are out of range or repeated.
 * ReadChain and ReadMiniChain build a stream's bytes from that walk, and ReadStream picks one of
 * them by the entry's size.
 */
#include "kits/common/CompoundFile.h"

#include <algorithm>

namespace quorvan::kits {
namespace {

// These are special FAT values: the end of a chain and an unused slot. kNoStream marks an absent
// sibling or child in a directory entry.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kEntrySize = 128;
constexpr unsigned kHeaderDifatEntries = 109;

// Lengths must match. Only a to z are raised to upper case on either side, so "worddocument"
// matches "WordDocument", while every other unit must be equal.
bool SameName(const std::u16string& stored, std::string_view name) {
  if (stored.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char16_t a = stored[i], b = static_cast<unsigned char>(name[i]);
    if (a >= 'a' && a <= 'z') a -= 32;
    if (b >= 'a' && b <= 'z') b -= 32;
    if (a != b) return false;
  }
  return true;
}

// Only whole 4-byte words are read: a 10-byte view gives two words and drops its last two bytes,
// so each U32 read lies in range.
void AppendWords(Bytes bytes, std::vector<std::uint32_t>& words) {
  for (std::uint64_t at = 0; at + 4 <= bytes.Size(); at += 4) {
    std::uint32_t w = 0;
    bytes.U32(at, w);
    words.push_back(w);
  }
}

}  // namespace

KitError CompoundFile::Open() {
  // The signature and a full 512-byte header are both required before any field is read.
  if (!LooksLikeCompoundFile(file_) || file_.Size() < 512) return QUORVAN_KIT_FAIL(CfbHeader);
  std::uint16_t major = 0, byteOrder = 0, sectorShift = 0, miniShift = 0;
  std::uint32_t fatSectors = 0, firstDirectory = 0, cutoff = 0, firstMiniFat = 0,
                miniFatSectors = 0, firstDifat = 0, difatSectors = 0;
  file_.U16(26, major);
  file_.U16(28, byteOrder);
  file_.U16(30, sectorShift);
  file_.U16(32, miniShift);
  file_.U32(44, fatSectors);
  file_.U32(48, firstDirectory);
  file_.U32(56, cutoff);
  file_.U32(60, firstMiniFat);
  file_.U32(64, miniFatSectors);
  file_.U32(68, firstDifat);
  file_.U32(72, difatSectors);
  // Only two layouts pass: version 3 with 512-byte sectors, or version 4 with 4096-byte sectors.
  // Each must also have 64-byte mini sectors and the 4096-byte cutoff.
  if (byteOrder != 0xFFFE || miniShift != 6 || cutoff != 4096 ||
      !((major == 3 && sectorShift == 9) || (major == 4 && sectorShift == 12))) {
    return QUORVAN_KIT_FAIL(CfbHeader);
  }
  sectorSize_ = 1u << sectorShift;
  miniCutoff_ = cutoff;
  // Sector n starts at (n + 1) * sectorSize_, because the header fills slot zero. A 1636-byte
  // version 3 file gives (1124 + 511) / 512 = 3 sectors, the last holding 100 bytes.
  if (file_.Size() <= sectorSize_) return QUORVAN_KIT_FAIL(CfbHeader);
  // A last sector cut short still counts; reads take only the bytes present.
  sectorCount_ = (file_.Size() - sectorSize_ + sectorSize_ - 1) / sectorSize_;

  // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
  std::vector<std::uint32_t> fatList;
  for (unsigned i = 0; i < kHeaderDifatEntries; ++i) {
    std::uint32_t sector = kFreeSector;
    file_.U32(76 + 4ull * i, sector);
    if (sector == kFreeSector) break;
    fatList.push_back(sector);
  }
  std::vector<bool> seen(sectorCount_, false);
  std::uint32_t difat = firstDifat;
  // Each DIFAT sector holds sectorSize / 4 - 1 FAT sector numbers, which is 127 for 512 bytes. Its
  // last word links to the next DIFAT sector, and a DIFAT sector met twice is refused.
  const std::uint32_t perDifat = sectorSize_ / 4 - 1;
  for (std::uint32_t n = 0; n < difatSectors && difat != kEndOfChain && difat != kFreeSector; ++n) {
    if (difat >= sectorCount_ || seen[difat]) return QUORVAN_KIT_FAIL(CfbFat);
    seen[difat] = true;
    const std::uint64_t base = (static_cast<std::uint64_t>(difat) + 1) * sectorSize_;
    for (std::uint32_t i = 0; i < perDifat; ++i) {
      std::uint32_t sector = kFreeSector;
      if (!file_.U32(base + 4ull * i, sector)) return QUORVAN_KIT_FAIL(CfbFat);
      if (sector != kFreeSector) fatList.push_back(sector);
    }
    if (!file_.U32(base + 4ull * perDifat, difat)) return QUORVAN_KIT_FAIL(CfbFat);
  }
  // The list may name no more sectors than the file has, and no fewer than the header's FAT count
  // capped at sectorCount_.
  if (fatList.empty() || fatList.size() > sectorCount_ ||
      fatList.size() < std::min<std::uint64_t>(fatSectors, sectorCount_)) {
    return QUORVAN_KIT_FAIL(CfbFat);
  }
  fat_.clear();
  // Each FAT sector adds sectorSize / 4 next-sector entries, 128 for 512-byte sectors.
  fat_.reserve(fatList.size() * (sectorSize_ / 4));
  for (const std::uint32_t sector : fatList) {
    if (sector >= sectorCount_) return QUORVAN_KIT_FAIL(CfbFat);
    AppendWords(file_.Slice((static_cast<std::uint64_t>(sector) + 1) * sectorSize_, sectorSize_),
                fat_);
  }

  std::string directory;
  // With size 0 the directory chain is read to its end mark. A failure is reported as
  // CfbDirectory, keeping the chain's location.
  if (KitError e = ReadChain(firstDirectory, 0, directory); e.failed())
    return KitError::At(KitStep::CfbDirectory, e.Location());
  const Bytes dir(directory.data(), directory.size());
  entries_.clear();
  for (std::uint64_t at = 0; at + kEntrySize <= dir.Size(); at += kEntrySize) {
    Entry entry;
    std::uint16_t nameBytes = 0;
    dir.U16(at + 64, nameBytes);
    dir.U8(at + 66, entry.type);
    dir.U32(at + 68, entry.left);
    dir.U32(at + 72, entry.right);
    dir.U32(at + 76, entry.child);
    dir.U32(at + 116, entry.start);
    dir.U64(at + 120, entry.size);
    if (major == 3) entry.size &= 0xFFFFFFFF;  // version 3 leaves the high half undefined
    // nameBytes counts UTF-16 bytes, terminator included, capped at the 64-byte name field. So at
    // most 32 units are read, and a 0 unit ends the name early.
    const unsigned units = std::min<unsigned>(nameBytes, 64) / 2;
    for (unsigned i = 0; i < units; ++i) {
      std::uint16_t unit = 0;
      dir.U16(at + 2ull * i, unit);
      if (unit == 0) break;
      entry.name += static_cast<char16_t>(unit);
    }
    entries_.push_back(std::move(entry));
  }
  // Entry 0 must be the root: its child starts every lookup, and its chain holds the mini stream.
  if (entries_.empty() || entries_[0].type != 5) return QUORVAN_KIT_FAIL(CfbDirectory);

  // The mini stream lives in the root entry's chain; the mini FAT has its own.
  miniFat_.clear();
  miniStream_.clear();
  // Without a mini FAT the mini stream stays empty, so any nonempty stream below the cutoff then
  // fails in ReadMiniChain.
  if (miniFatSectors > 0 && firstMiniFat != kEndOfChain) {
    std::string miniFatBytes;
    if (KitError e = ReadChain(firstMiniFat, 0, miniFatBytes); e.failed())
      return KitError::At(KitStep::CfbMiniStream, e.Location());
    AppendWords(Bytes(miniFatBytes.data(), miniFatBytes.size()), miniFat_);
    if (entries_[0].size > 0) {
      if (KitError e = ReadChain(entries_[0].start, entries_[0].size, miniStream_); e.failed()) {
        return KitError::At(KitStep::CfbMiniStream, e.Location());
      }
    }
  }
  return KitError();
}

KitError CompoundFile::Chain(const std::vector<std::uint32_t>& fat, std::uint32_t start,
                             std::uint64_t validSectors, std::uint64_t wanted,
                             std::vector<std::uint32_t>& sectors) const {
  sectors.clear();
  // Capping at the FAT's size keeps fat[sector] in range, as well as keeping the sector inside the
  // file.
  const std::uint64_t limit = std::min<std::uint64_t>(fat.size(), validSectors);
  std::vector<bool> seen(limit, false);
  std::uint32_t sector = start;
  while (wanted == 0 || sectors.size() < wanted) {
    // The end mark ends only an open-ended walk. With wanted > 0 it lies above limit and fails:
    // wanted 3 over the chain 5, 9, end fails after two sectors.
    if (sector == kEndOfChain && wanted == 0) break;
    if (sector >= limit) return QUORVAN_KIT_FAIL(CfbChain);  // out of range, or ended too early
    if (seen[sector]) return QUORVAN_KIT_FAIL(CfbChain);     // the chain loops
    seen[sector] = true;
    sectors.push_back(sector);
    sector = fat[sector];
  }
  return KitError();
}

KitError CompoundFile::ReadChain(std::uint32_t start, std::uint64_t size, std::string& out) const {
  out.clear();
  if (size > sectorCount_ * sectorSize_) return QUORVAN_KIT_FAIL(CfbChain);
  std::vector<std::uint32_t> sectors;
  // This counts the sectors needed, rounded up: 1000 bytes in 512-byte sectors need 2.
  const std::uint64_t wanted = (size + sectorSize_ - 1) / sectorSize_;
  // Size 0 starting at the end mark is an empty chain, so nothing is walked and the result is
  // empty.
  if (size > 0 || start != kEndOfChain) {
    if (KitError e = Chain(fat_, start, sectorCount_, size == 0 ? 0 : wanted, sectors); e.failed())
      return e;
  }
  out.reserve(size > 0 ? size : sectors.size() * sectorSize_);
  for (const std::uint32_t sector : sectors) {
    const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * sectorSize_;
    // Only the cut-short last sector can hold fewer bytes than sectorSize_.
    const std::uint64_t available = std::min<std::uint64_t>(sectorSize_, file_.Size() - offset);
    out.append(reinterpret_cast<const char*>(file_.Data() + offset), available);
  }
  if (size > 0) {
    if (out.size() < size) return QUORVAN_KIT_FAIL(CfbChain);
    out.resize(size);
  }
  return KitError();
}

KitError CompoundFile::ReadMiniChain(std::uint32_t start, std::uint64_t size,
                                     std::string& out) const {
  out.clear();
  // Only whole 64-byte mini sectors count, and mini sector n lies at n * 64 in miniStream_. A size
  // of 0 walks no chain and leaves out empty.
  const std::uint64_t miniSectors = miniStream_.size() / kMiniSectorSize;
  if (size > miniSectors * kMiniSectorSize) return QUORVAN_KIT_FAIL(CfbMiniStream);
  std::vector<std::uint32_t> sectors;
  const std::uint64_t wanted = (size + kMiniSectorSize - 1) / kMiniSectorSize;
  if (wanted > 0) {
    if (KitError e = Chain(miniFat_, start, miniSectors, wanted, sectors); e.failed()) {
      return KitError::At(KitStep::CfbMiniStream, e.Location());
    }
  }
  out.reserve(size);
  for (const std::uint32_t sector : sectors) {
    out.append(miniStream_, static_cast<std::size_t>(sector) * kMiniSectorSize, kMiniSectorSize);
  }
  out.resize(size);
  return KitError();
}

// This is a depth-first walk with an explicit stack, where seen stops loops and absent or
// out-of-range ids are skipped. Storages neither match nor have their child pushed, so streams
// inside embedded storages are never found.
const CompoundFile::Entry* CompoundFile::FindInRoot(std::string_view name) const {
  // The root's children form a tree through left and right siblings.
  std::vector<bool> seen(entries_.size(), false);
  std::vector<std::uint32_t> pending{entries_[0].child};
  while (!pending.empty()) {
    const std::uint32_t id = pending.back();
    pending.pop_back();
    if (id == kNoStream || id >= entries_.size() || seen[id]) continue;
    seen[id] = true;
    const Entry& entry = entries_[id];
    if (entry.type == 2 && SameName(entry.name, name)) return &entry;
    pending.push_back(entry.left);
    pending.push_back(entry.right);
  }
  return nullptr;
}

bool CompoundFile::HasStream(std::string_view name) const {
  return !entries_.empty() && FindInRoot(name) != nullptr;
}

KitError CompoundFile::ReadStream(std::string_view name, std::string& out) const {
  out.clear();
  const Entry* entry = entries_.empty() ? nullptr : FindInRoot(name);
  if (entry == nullptr) return QUORVAN_KIT_FAIL(CfbStreamMissing);
  if (entry->size == 0) return KitError();
  // A stream strictly below the cutoff lives in mini sectors, so a 4096-byte stream is read from
  // regular sectors.
  if (entry->size < miniCutoff_) return ReadMiniChain(entry->start, entry->size, out);
  return ReadChain(entry->start, entry->size, out);
}

}  // namespace quorvan::kits
