/*
 * Open scans backwards for the end-of-central-directory record, refuses ZIP64 and multi-disk
 * archives, and parses each central header into entries_. Extract finds an entry by name through
 * Find, then locates the member's data from its local header. It copies stored data or inflates
 * deflated data into out, and checks the CRC-32. Open must succeed before Find or Extract sees any
 * entry; a failed Open leaves entries_ empty. Reads go through Bytes accessors whose bool results
 * say whether the range was present.
 */
#include "kits/common/ZipReader.h"

#include <zlib.h>

#include <algorithm>

namespace quorvan::kits {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint16_t kFlagEncrypted = 0x0001;

}  // namespace

bool ZipReader::LooksLikeZip(Bytes bytes) {
  std::uint32_t signature = 0;
  // An archive with no members starts directly with its end record.
  return bytes.U32(0, signature) && (signature == kLocalSignature || signature == kEndSignature);
}

KitError ZipReader::Open() {
  entries_.clear();
  const std::uint64_t size = archive_.Size();
  if (size < kEndRecordSize) return QUORVAN_KIT_FAIL(ZipEndRecord);
  // The end record sits in the last 22 + 65535 bytes (its comment is at most
  // 65535 bytes); the last candidate whose comment reaches exactly to the end wins.
  const std::uint64_t lowest = size > kEndRecordSize + 0xFFFF ? size - kEndRecordSize - 0xFFFF : 0;
  // The scan starts at the latest possible record. For example, a 100-byte file gives candidates
  // from 78 down to 0, and a record at 78 with comment length 0 matches because 78 + 22 + 0 = 100.
  std::uint64_t end = size - kEndRecordSize;
  bool found = false;
  for (;;) {
    std::uint32_t signature = 0;
    std::uint16_t commentLength = 0;
    // Requiring the comment to reach exactly to the file's end rejects signature bytes that merely
    // occur inside member data.
    if (archive_.U32(end, signature) && signature == kEndSignature &&
        archive_.U16(end + 20, commentLength) && end + kEndRecordSize + commentLength == size) {
      found = true;
      break;
    }
    // The scan stops at lowest, so end never drops below it.
    if (end == lowest) break;
    --end;
  }
  if (!found) return QUORVAN_KIT_FAIL(ZipEndRecord);

  std::uint16_t disk = 0, cdDisk = 0, diskEntries = 0, totalEntries = 0;
  std::uint32_t cdSize = 0, cdOffset = 0;
  // end is at most size - 22, so the 22 record bytes exist and these reads need no check.
  archive_.U16(end + 4, disk);
  archive_.U16(end + 6, cdDisk);
  archive_.U16(end + 8, diskEntries);
  archive_.U16(end + 10, totalEntries);
  archive_.U32(end + 12, cdSize);
  archive_.U32(end + 16, cdOffset);
  std::uint32_t locator = 0;
  // A ZIP64 locator sits 20 bytes before the end record. The all-ones counts and offsets mean the
  // real values live in ZIP64 records.
  if ((end >= 20 && archive_.U32(end - 20, locator) && locator == kZip64LocatorSignature) ||
      totalEntries == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
    return QUORVAN_KIT_FAIL(ZipUnsupported);  // ZIP64
  }
  if (disk != 0 || cdDisk != 0 || diskEntries != totalEntries) {
    return QUORVAN_KIT_FAIL(ZipUnsupported);  // spanned over several disks
  }
  // The sum is formed in 64 bits so that it cannot wrap; the directory must end before the end
  // record.
  if (static_cast<std::uint64_t>(cdOffset) + cdSize > end)
    return QUORVAN_KIT_FAIL(ZipCentralDirectory);

  // Each central header takes at least 46 bytes, which bounds the count by the
  // directory's size before anything is reserved.
  if (static_cast<std::uint64_t>(totalEntries) * kCentralHeaderSize > cdSize) {
    return QUORVAN_KIT_FAIL(ZipCentralDirectory);
  }
  // The check above bounds this reservation: a 460-byte directory allows at most 10 entries.
  entries_.reserve(totalEntries);
  // Offsets in the loop are relative to the start of the directory.
  const Bytes directory = archive_.Slice(cdOffset, cdSize);
  std::uint64_t at = 0;
  for (unsigned i = 0; i < totalEntries; ++i) {
    std::uint32_t signature = 0;
    // Has(at, 46) ensures the fixed fields read below exist, so those reads are not checked one by
    // one.
    if (!directory.U32(at, signature) || signature != kCentralSignature ||
        !directory.Has(at, kCentralHeaderSize)) {
      entries_.clear();
      return QUORVAN_KIT_FAIL(ZipCentralDirectory);
    }
    ZipEntry entry;
    std::uint16_t nameLength = 0, extraLength = 0, commentLength = 0, startDisk = 0;
    directory.U16(at + 8, entry.flags);
    directory.U16(at + 10, entry.method);
    directory.U32(at + 16, entry.crc32);
    directory.U32(at + 20, entry.compressedSize);
    directory.U32(at + 24, entry.uncompressedSize);
    directory.U16(at + 28, nameLength);
    directory.U16(at + 30, extraLength);
    directory.U16(at + 32, commentLength);
    directory.U16(at + 34, startDisk);
    directory.U32(at + 42, entry.localHeaderOffset);
    // The variable-length name, extra field and comment follow the fixed part; at advances by the
    // whole record.
    const std::uint64_t recordSize =
        kCentralHeaderSize + static_cast<std::uint64_t>(nameLength) + extraLength + commentLength;
    if (!directory.Has(at, recordSize)) {
      entries_.clear();
      return QUORVAN_KIT_FAIL(ZipCentralDirectory);
    }
    if (entry.compressedSize == 0xFFFFFFFF || entry.uncompressedSize == 0xFFFFFFFF ||
        entry.localHeaderOffset == 0xFFFFFFFF || startDisk != 0) {
      entries_.clear();
      return QUORVAN_KIT_FAIL(ZipUnsupported);  // ZIP64 sizes or another disk
    }
    const Bytes name = directory.Slice(at + kCentralHeaderSize, nameLength);
    // The name is kept as raw bytes, with no conversion, and Find compares it byte for byte.
    entry.name.assign(reinterpret_cast<const char*>(name.Data()), name.Size());
    entries_.push_back(std::move(entry));
    at += recordSize;
  }
  return KitError();
}

const ZipEntry* ZipReader::Find(std::string_view name) const {
  // The search is linear; of two entries with the same name, the earlier one is found.
  for (const ZipEntry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

KitError ZipReader::Extract(std::string_view name, std::string& out) const {
  out.clear();
  const ZipEntry* entry = Find(name);
  if (entry == nullptr) return QUORVAN_KIT_FAIL(ZipMemberMissing);
  return Extract(*entry, out);
}

KitError ZipReader::Extract(const ZipEntry& entry, std::string& out) const {
  out.clear();
  // Bit 0 of the flags marks an encrypted member; only method 0 (stored) and method 8 (deflate)
  // are read.
  if (entry.flags & kFlagEncrypted) return QUORVAN_KIT_FAIL(ZipUnsupported);
  if (entry.method != 0 && entry.method != 8) return QUORVAN_KIT_FAIL(ZipUnsupported);
  // The declared size is checked before anything is allocated. Inflate separately catches members
  // that produce more than they declare.
  if (entry.uncompressedSize > ceiling_) return QUORVAN_KIT_FAIL(ZipCeiling);

  std::uint32_t signature = 0;
  std::uint16_t nameLength = 0, extraLength = 0;
  const std::uint64_t local = entry.localHeaderOffset;
  // The local header's name and extra lengths can differ from the central ones, so the data offset
  // is computed from the local values.
  if (!archive_.U32(local, signature) || signature != kLocalSignature ||
      !archive_.U16(local + 26, nameLength) || !archive_.U16(local + 28, extraLength)) {
    return QUORVAN_KIT_FAIL(ZipLocalHeader);
  }
  // Each length is at most 65535 and the offset fits 32 bits, so the sum cannot wrap in 64 bits.
  const std::uint64_t dataOffset = local + kLocalHeaderSize + nameLength + extraLength;
  if (!archive_.Has(dataOffset, entry.compressedSize)) return QUORVAN_KIT_FAIL(ZipLocalHeader);
  const Bytes data = archive_.Slice(dataOffset, entry.compressedSize);

  if (entry.method == 0) {
    // A stored member must declare equal sizes.
    if (entry.compressedSize != entry.uncompressedSize) return QUORVAN_KIT_FAIL(ZipLocalHeader);
    out.assign(reinterpret_cast<const char*>(data.Data()), data.Size());
  } else if (KitError e = Inflate(data, entry.uncompressedSize, out); e.failed()) {
    out.clear();
    return e;
  }
  // crc32(0, Z_NULL, 0) yields zlib's initial CRC value, and the checksum is then taken over the
  // extracted bytes.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.data()),
                          static_cast<uInt>(out.size()));
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Fuzzing builds let mutated members through to the readers behind the ZIP.
  const bool crcChecked = false;
#else
  const bool crcChecked = true;
#endif
  if (crcChecked && crc != entry.crc32) {
    out.clear();
    return QUORVAN_KIT_FAIL(ZipChecksum);
  }
  return KitError();
}

KitError ZipReader::Inflate(Bytes compressed, std::uint32_t expected, std::string& out) const {
  // Deflate cannot expand beyond about 1032:1; a declared size past that is a
  // lie, refused before anything is allocated for it. The bound is formed in
  // 64 bits: from about 4 MiB of compressed data it passes a 32-bit size_t.
  const std::uint64_t mostInflated = std::uint64_t{compressed.Size()} * 1032 + 1024;
  // For example, 1000 compressed bytes allow at most 1,033,024 inflated bytes, so a declared
  // 2,000,000 is refused as ZipInflate.
  if (expected > mostInflated) return QUORVAN_KIT_FAIL(ZipInflate);
  z_stream stream{};
  // Negative window bits select raw deflate, without the zlib header, which is the form ZIP
  // stores.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return QUORVAN_KIT_FAIL(ZipInflate);
  // The declared size is already within the ceiling; one byte more shows a
  // member that inflates past what it declared.
  out.resize(static_cast<std::size_t>(expected) + 1);
  // zlib's next_in is not const-qualified, but inflate only reads through it.
  stream.next_in = const_cast<Bytef*>(compressed.Data());
  stream.avail_in = static_cast<uInt>(compressed.Size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = Z_OK;
  // The loop ends at stream end, on an error, or when all expected + 1 output bytes are filled.
  while (status == Z_OK && stream.avail_out > 0) {
    status = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR here means the input is exhausted before the stream has ended.
    if (status == Z_BUF_ERROR) break;  // no progress possible: input ran out
  }
  const std::size_t produced = out.size() - stream.avail_out;
  inflateEnd(&stream);
  // This is checked first because a member that fills the spare byte stops the loop before its
  // stream ends; it is reported as ZipCeiling, not ZipInflate.
  if (produced > expected) return QUORVAN_KIT_FAIL(ZipCeiling);
  if (status != Z_STREAM_END) return QUORVAN_KIT_FAIL(ZipInflate);
  // A stream that ends short of its declared size is refused.
  if (produced != expected) return QUORVAN_KIT_FAIL(ZipInflate);
  // Resizing drops the spare byte.
  out.resize(produced);
  return KitError();
}

}  // namespace quorvan::kits
