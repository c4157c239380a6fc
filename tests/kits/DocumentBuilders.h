#pragma once
// Builders for the small documents the kit tests feed to the readers: ZIP
// archives (stored or deflated members, sizes that may lie), compound files
// (regular and mini streams) and Word 97-2003 documents with a piece table.
// Shared by the kit tests and the benchmark.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvan::kits::testing {

struct ZipMember {
  ZipMember(std::string n, std::string c, bool d = true,
            std::optional<std::uint32_t> declared = std::nullopt)
      : name(std::move(n)), content(std::move(c)), deflate(d), declaredSize(declared) {}
  std::string name;
  std::string content;
  bool deflate = true;
  std::optional<std::uint32_t> declaredSize;  // a lie in the headers, when set
};
std::string MakeZip(const std::vector<ZipMember>& members);

struct CompoundStream {
  std::string name;
  std::string content;
};
struct CompoundLayout {
  std::string bytes;
  std::vector<std::uint32_t> fatSectors;    // where the FAT lives
  std::vector<std::uint32_t> streamStarts;  // first sector (or mini sector) of each stream
};
// Version 3 (512-byte sectors); streams under 4096 bytes go to the mini stream.
CompoundLayout MakeCompoundFile(const std::vector<CompoundStream>& streams);
// Sets FAT entry `sector` of a built file to `next` (for broken-chain cases).
void SetFatEntry(CompoundLayout& file, std::uint32_t sector, std::uint32_t next);

struct WordPiece {
  std::u16string text;
  bool compressed = true;  // 8-bit Windows-1252 piece; else 16-bit
};
// A .doc whose pieces hold the main text (the first mainChars characters)
// followed by the header story (the rest).
std::string MakeWordDocument(const std::vector<WordPiece>& pieces, std::uint32_t mainChars);
// Same, with every piece's text counted as main text.
std::string MakeWordDocument(const std::vector<WordPiece>& pieces);

// Binary workbook (BIFF) streams. Le16/Le32/LeDouble spell record fields.
std::string Le16(std::uint16_t v);
std::string Le32(std::uint32_t v);
std::string LeDouble(double v);
// One record: type, length, body.
std::string BiffRecord(std::uint16_t type, const std::string& body);
struct BiffSheet {
  std::string name;       // Latin-1 bytes
  std::string records;    // between the sheet's BOF and EOF
  std::uint8_t kind = 0;  // the BOUNDSHEET's sheet type: 0 worksheet, 2 chart
};
// A workbook stream of that version (0x0600 BIFF8, 0x0500 BIFF5): the
// globals' BOF, `globals`, one BOUNDSHEET per sheet (pointing at it), EOF,
// then each sheet as BOF, its records, EOF.
std::string MakeBiffStream(std::uint16_t version, const std::string& globals,
                           const std::vector<BiffSheet>& sheets);

// Windows-1252 bytes of a UTF-8 literal written in tests ("café" -> "caf\xE9").
std::string Cp1252(const std::string& utf8);

}  // namespace quorvan::kits::testing
