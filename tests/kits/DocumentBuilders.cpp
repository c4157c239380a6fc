/*
 * Builds byte-exact inputs for the reader tests: ZIP archives, compound files, Word .doc files
 * inside a compound file, and BIFF workbook streams. Every field is written little-endian, either
 * by Put16/Put32, which append, or by Set16/Set32, which overwrite bytes already present.
 * MakeWordDocument lays out a WordDocument stream and a 1Table stream and hands both to
 * MakeCompoundFile, and MakeBiffStream is assembled from BiffRecord. SetFatEntry edits a layout
 * returned by MakeCompoundFile through the FAT sector numbers recorded in it, so that layout's
 * bytes must keep their positions.
 */
#include "DocumentBuilders.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "base/Windows1252.h"

namespace quorvan::kits::testing {
namespace {

void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Set16 and Set32 index with operator[], so the bytes from at to at+1, or to at+3, must already
// exist.
void Set16(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}
void Set32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Negative window bits give raw deflate data with no zlib header or checksum, which is the form a
// ZIP member with method 8 stores. Sizing the output with deflateBound lets the single Z_FINISH
// call finish, and the string is then cut to total_out.
std::string RawDeflate(const std::string& data) {
  z_stream s{};
  deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, static_cast<uLong>(data.size())), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// Special FAT values of the compound file format: end of chain, free sector, sector holding the
// FAT, and sector holding the DIFAT.
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kFatMark = 0xFFFFFFFD;
constexpr std::uint32_t kDifatMark = 0xFFFFFFFC;

}  // namespace

// Each member's local header, name and data go into out, while its central directory entry
// collects in directory. The offset is taken before the local header is written so that the entry
// can point back at it. The CRC covers the uncompressed content and the compressed size is the
// stored data's length. A declaredSize replaces only the uncompressed size, in both headers.
std::string MakeZip(const std::vector<ZipMember>& members) {
  std::string out, directory;
  for (const ZipMember& m : members) {
    const std::string data = m.deflate ? RawDeflate(m.content) : m.content;
    const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(m.content.data()),
                                    static_cast<uInt>(m.content.size()));
    const std::uint32_t size =
        m.declaredSize.value_or(static_cast<std::uint32_t>(m.content.size()));
    const auto offset = static_cast<std::uint32_t>(out.size());
    Put32(out, 0x04034b50);
    // The fields are version needed 20, no flags, method 8 when deflated or 0 when stored, then a
    // zero time and date.
    Put16(out, 20), Put16(out, 0), Put16(out, m.deflate ? 8 : 0), Put16(out, 0), Put16(out, 0);
    Put32(out, crc), Put32(out, static_cast<std::uint32_t>(data.size())), Put32(out, size);
    Put16(out, static_cast<std::uint16_t>(m.name.size())), Put16(out, 0);
    out += m.name;
    out += data;
    Put32(directory, 0x02014b50);
    Put16(directory, 20), Put16(directory, 20), Put16(directory, 0),
        Put16(directory, m.deflate ? 8 : 0);
    Put16(directory, 0), Put16(directory, 0);
    Put32(directory, crc), Put32(directory, static_cast<std::uint32_t>(data.size())),
        Put32(directory, size);
    Put16(directory, static_cast<std::uint16_t>(m.name.size()));
    Put16(directory, 0), Put16(directory, 0), Put16(directory, 0), Put16(directory, 0);
    Put32(directory, 0), Put32(directory, offset);
    directory += m.name;
  }
  const auto cdOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  // The end record carries the entry counts for this disk and in total, the directory's size and
  // offset, and an empty comment, which makes it exactly 22 bytes long.
  Put32(out, 0x06054b50);
  Put16(out, 0), Put16(out, 0);
  Put16(out, static_cast<std::uint16_t>(members.size())),
      Put16(out, static_cast<std::uint16_t>(members.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size())), Put32(out, cdOffset);
  Put16(out, 0);
  return out;
}

CompoundLayout MakeCompoundFile(const std::vector<CompoundStream>& streams) {
  constexpr std::uint32_t kSector = 512, kMini = 64;
  CompoundLayout layout;
  std::vector<std::string> sectors;  // sector contents in order
  std::vector<std::uint32_t> fat;    // next pointers (filled as sectors are added)
  // Each new sector's FAT entry is the sector count after the push, which is the next sector's
  // number; the last entry is then set to kEnd. For 1200 bytes starting at sector 4 this gives
  // sectors 4, 5 and 6 with entries 5, 6 and kEnd. Empty data takes no sector and starts at kEnd.
  const auto addChain = [&](const std::string& data) -> std::uint32_t {
    if (data.empty()) return kEnd;
    const auto first = static_cast<std::uint32_t>(sectors.size());
    for (std::size_t at = 0; at < data.size(); at += kSector) {
      std::string s = data.substr(at, kSector);
      s.resize(kSector, '\0');
      sectors.push_back(s);
      fat.push_back(static_cast<std::uint32_t>(sectors.size()));
    }
    fat.back() = kEnd;
    return first;
  };
  std::string miniStream;
  std::vector<std::uint32_t> miniFat;
  std::vector<std::uint32_t> starts;
  for (const CompoundStream& s : streams) {
    // The 4096 cutoff matches the one written at header offset 56; smaller streams go into 64-byte
    // mini sectors.
    if (s.content.size() >= 4096) {
      starts.push_back(addChain(s.content));
      continue;
    }
    // Mini sectors are numbered the same way as regular ones. A stream added after a 100-byte
    // stream (padded to 128 bytes) starts at mini sector 2. An empty stream gets kEnd as its start
    // and takes no mini sector.
    const auto first = static_cast<std::uint32_t>(miniStream.size() / kMini);
    std::string padded = s.content;
    padded.resize((s.content.size() + kMini - 1) / kMini * kMini, '\0');
    miniStream += padded;
    for (std::size_t i = 0; i < padded.size() / kMini; ++i)
      miniFat.push_back(first + static_cast<std::uint32_t>(i) + 1);
    if (!padded.empty()) miniFat.back() = kEnd;
    starts.push_back(padded.empty() ? kEnd : first);
  }
  // The mini stream and the mini FAT are themselves stored as regular chains after the large
  // streams. The root entry points at the mini stream, and header offset 60 points at the mini
  // FAT.
  const std::uint32_t miniStreamStart = addChain(miniStream);
  std::string miniFatBytes;
  for (const std::uint32_t v : miniFat) Put32(miniFatBytes, v);
  const std::uint32_t miniFatStart = addChain(miniFatBytes);
  const auto miniFatSectors =
      static_cast<std::uint32_t>((miniFatBytes.size() + kSector - 1) / kSector);

  std::string directory;
  // Each directory entry is 128 bytes: the name widened byte by byte to UTF-16, its byte length
  // counting the terminator (26 for "WordDocument"), the type, colour, siblings, child, start
  // sector and size.
  const auto entry = [&directory](const std::string& name, std::uint8_t type, std::uint32_t right,
                                  std::uint32_t child, std::uint32_t start, std::uint32_t size) {
    std::string e(128, '\0');
    for (std::size_t i = 0; i < name.size(); ++i)
      Set16(e, 2 * i, static_cast<unsigned char>(name[i]));
    Set16(e, 64, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    e[66] = static_cast<char>(type);
    e[67] = 1;  // black
    Set32(e, 68, 0xFFFFFFFF);
    Set32(e, 72, right);
    Set32(e, 76, child);
    Set32(e, 116, start);
    Set32(e, 120, size);
    directory += e;
  };
  // The root's child is entry 1, and each stream's right sibling is the next entry, so all streams
  // hang off the root as one chain of right siblings. Recorded sizes are the unpadded content
  // lengths.
  entry("Root Entry", 5, 0xFFFFFFFF, streams.empty() ? 0xFFFFFFFF : 1, miniStreamStart,
        static_cast<std::uint32_t>(miniStream.size()));
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const std::uint32_t right =
        i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : 0xFFFFFFFF;
    entry(streams[i].name, 2, right, 0xFFFFFFFF, starts[i],
          static_cast<std::uint32_t>(streams[i].content.size()));
  }
  const std::uint32_t directoryStart = addChain(directory);

  // FAT sectors (and DIFAT sectors past 109 of them) go last; they count themselves.
  const auto nonFat = static_cast<std::uint32_t>(sectors.size());
  // FAT and DIFAT sectors need FAT entries of their own, so the count is raised until it covers
  // itself. With 200 other sectors, a count of 1 gives (200 + 1 + 127) / 128 = 2, and a count of 2
  // gives (200 + 2 + 127) / 128 = 2, which settles.
  std::uint32_t fatCount = 1, difatCount = 0;
  for (;;) {
    // The header lists 109 FAT sectors, and each DIFAT sector lists 127 more. So 300 FAT sectors
    // need (191 + 126) / 127 = 2 DIFAT sectors.
    difatCount = fatCount > 109 ? (fatCount - 109 + 126) / 127 : 0;
    const std::uint32_t needed = (nonFat + fatCount + difatCount + 127) / 128;
    if (needed <= fatCount) break;
    fatCount = needed;
  }
  for (std::uint32_t i = 0; i < fatCount; ++i) layout.fatSectors.push_back(nonFat + i);
  // The FAT is padded to whole sectors with free entries, and then the entries for its own sectors
  // and for the DIFAT sectors are marked.
  fat.resize(static_cast<std::size_t>(fatCount) * 128, kFree);
  for (std::uint32_t i = 0; i < fatCount; ++i) fat[nonFat + i] = kFatMark;
  for (std::uint32_t i = 0; i < difatCount; ++i) fat[nonFat + fatCount + i] = kDifatMark;

  std::string header(512, '\0');
  // Signature, then minor version 0x3E, major version 3, byte order mark 0xFFFE, sector shift 9
  // for 512-byte sectors, and mini sector shift 6 for 64-byte mini sectors.
  header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  Set16(header, 24, 0x3E), Set16(header, 26, 3), Set16(header, 28, 0xFFFE);
  Set16(header, 30, 9), Set16(header, 32, 6);
  Set32(header, 44, fatCount), Set32(header, 48, directoryStart);
  Set32(header, 56, 4096), Set32(header, 60, miniFatStart), Set32(header, 64, miniFatSectors);
  Set32(header, 68, difatCount ? nonFat + fatCount : kEnd), Set32(header, 72, difatCount);
  for (std::uint32_t i = 0; i < 109; ++i)
    Set32(header, 76 + 4 * i, i < fatCount ? nonFat + i : kFree);

  // The 512-byte header comes first, so sector n begins at byte 512 * (n + 1).
  layout.bytes = header;
  for (const std::string& s : sectors) layout.bytes += s;
  for (std::uint32_t i = 0; i < fatCount; ++i) {
    std::string s;
    for (std::uint32_t k = 0; k < 128; ++k) Put32(s, fat[i * 128 + k]);
    layout.bytes += s;
  }
  for (std::uint32_t d = 0; d < difatCount; ++d) {
    std::string s;
    for (std::uint32_t k = 0; k < 127; ++k) {
      const std::uint32_t index = 109 + d * 127 + k;
      Put32(s, index < fatCount ? nonFat + index : kFree);
    }
    // The last slot links to the next DIFAT sector, or holds kEnd in the last one.
    Put32(s, d + 1 < difatCount ? nonFat + fatCount + d + 1 : kEnd);
    layout.bytes += s;
  }
  layout.streamStarts = starts;
  return layout;
}

// A FAT sector holds 128 four-byte entries, so the entry for sector 130 is slot 2 of the second
// FAT sector. at() throws when the sector lies past the built FAT.
void SetFatEntry(CompoundLayout& file, std::uint32_t sector, std::uint32_t next) {
  const std::uint32_t fatSector = file.fatSectors.at(sector / 128);
  Set32(file.bytes, 512 + static_cast<std::size_t>(fatSector) * 512 + 4 * (sector % 128), next);
}

std::string MakeWordDocument(const std::vector<WordPiece>& pieces, std::uint32_t mainChars) {
  constexpr std::size_t kTextStart = 1024;
  // The first 1024 bytes hold the FIB, which stays zero except for the fields set below; piece
  // text is appended after it.
  std::string word(kTextStart, '\0');
  Set16(word, 0, 0xA5EC);
  Set16(word, 2, 0x00C1);
  Set16(word, 10, 0x0200);  // the table stream is "1Table"
  Set16(word, 32, 14);      // csw
  Set16(word, 62, 22);      // cslw
  Set16(word, 152, 93);     // cbRgFcLcb
  std::string cps, pcds;
  std::uint32_t cp = 0;
  for (const WordPiece& piece : pieces) {
    Put32(cps, cp);
    std::uint32_t fc;
    if (piece.compressed) {
      // A compressed piece stores twice its byte offset with bit 0x40000000 set, so a first piece
      // at byte 1024 gets 2048 | 0x40000000. A 16-bit piece stores the byte offset itself. A
      // character with no Windows-1252 byte makes the builder throw.
      fc = static_cast<std::uint32_t>(word.size() * 2) | 0x40000000;
      for (const char16_t c : piece.text) {
        const int b = cp1252::FromUnicode(c);
        if (b < 0) throw std::invalid_argument("not Windows-1252");
        word += static_cast<char>(b);
      }
    } else {
      fc = static_cast<std::uint32_t>(word.size());
      for (const char16_t c : piece.text) Put16(word, c);
    }
    // Each piece descriptor is 8 bytes, with only the file offset set. cps holds one position per
    // piece plus a closing one, so pieces of 4, 6 and 5 characters give 0, 4, 10 and 15.
    Put16(pcds, 0), Put32(pcds, fc), Put16(pcds, 0);
    cp += static_cast<std::uint32_t>(piece.text.size());
  }
  Put32(cps, cp);
  Set32(word, 76, mainChars);       // ccpText
  Set32(word, 84, cp - mainChars);  // ccpHdd
  // The piece table sits at offset 0 of the table stream: the byte 2, then the 4-byte length of
  // the positions and descriptors that follow.
  std::string table = "\x02";
  Put32(table, static_cast<std::uint32_t>(cps.size() + pcds.size()));
  table += cps + pcds;
  // The offset/length pairs start at byte 154. The 32 fixed bytes are followed by csw and 14
  // words, ending at 62, then by cslw and 22 longs, ending at 152, then by the 2-byte cbRgFcLcb.
  // Pair 33 therefore starts at 154 + 33 * 8 = 418.
  Set32(word, 154 + 33 * 8, 0);
  Set32(word, 154 + 33 * 8 + 4, static_cast<std::uint32_t>(table.size()));
  return MakeCompoundFile({{"WordDocument", word}, {"1Table", table}}).bytes;
}

std::string MakeWordDocument(const std::vector<WordPiece>& pieces) {
  std::uint32_t total = 0;
  for (const WordPiece& p : pieces) total += static_cast<std::uint32_t>(p.text.size());
  return MakeWordDocument(pieces, total);
}

std::string Le16(std::uint16_t v) {
  std::string out;
  Put16(out, v);
  return out;
}
std::string Le32(std::uint32_t v) {
  std::string out;
  Put32(out, v);
  return out;
}
// Copies the double's IEEE 754 bit pattern and writes its low 32 bits first, so 1.0 becomes 00 00
// 00 00 00 00 F0 3F.
std::string LeDouble(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return Le32(static_cast<std::uint32_t>(bits)) + Le32(static_cast<std::uint32_t>(bits >> 32));
}

std::string BiffRecord(std::uint16_t type, const std::string& body) {
  return Le16(type) + Le16(static_cast<std::uint16_t>(body.size())) + body;
}

std::string MakeBiffStream(std::uint16_t version, const std::string& globals,
                           const std::vector<BiffSheet>& sheets) {
  // A BOF record carries the version, the substream type, and then 12 zero bytes in BIFF8 or 4 in
  // earlier versions.
  const auto bof = [version](std::uint16_t type) {
    return BiffRecord(0x0809,
                      Le16(version) + Le16(type) + std::string(version >= 0x0600 ? 12 : 4, '\0'));
  };
  // The name is prefixed with its length in one byte, and BIFF8 adds a zero options byte to mark
  // 8-bit characters. The record body holds the sheet's stream offset, a zero byte and the kind,
  // followed by the name.
  const auto boundSheet = [version](const BiffSheet& sheet, std::uint32_t offset) {
    std::string name = std::string(1, static_cast<char>(sheet.name.size()));
    if (version >= 0x0600) name += '\0';  // compressed characters
    return BiffRecord(0x0085,
                      Le32(offset) + '\0' + static_cast<char>(sheet.kind) + name + sheet.name);
  };
  // Record lengths do not depend on the offset values, so a first pass with offset 0 measures
  // everything up to and including the globals' EOF. Each sheet's BOF then starts at that size
  // plus the length of the sheet bodies before it.
  std::size_t size = bof(5).size() + globals.size() + BiffRecord(0x000A, "").size();
  for (const BiffSheet& sheet : sheets) size += boundSheet(sheet, 0).size();
  std::string stream = bof(5) + globals;
  std::string bodies;
  for (const BiffSheet& sheet : sheets) {
    stream += boundSheet(sheet, static_cast<std::uint32_t>(size + bodies.size()));
    bodies += bof(sheet.kind == 2 ? 0x0020 : 0x0010) + sheet.records + BiffRecord(0x000A, "");
  }
  return stream + BiffRecord(0x000A, "") + bodies;
}

std::string Cp1252(const std::string& utf8) { return Utf8ToWindows1252(utf8); }

}  // namespace quorvan::kits::testing
