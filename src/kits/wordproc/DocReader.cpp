/*
 * Extracts the text of a Word binary document. Read opens the compound file and checks the FIB
 * header in the WordDocument stream: its ident, version and encrypted flag. It then sums the story
 * character counts and finds the CLX in the table stream named by a flag bit. From the CLX it
 * takes the piece table, whose pieces it walks in character-position order, decoding 8-bit or
 * 16-bit characters. StoryText drops field instructions and turns control characters into sink
 * breaks. Reading stops early once the sink overflows.
 */
#include "kits/wordproc/DocReader.h"

#include <string>
#include <vector>

#include "base/Windows1252.h"
#include "kits/common/CompoundFile.h"

namespace quorvan::kits {
namespace {

constexpr std::uint16_t kWordIdent = 0xA5EC;
constexpr std::uint16_t kFirstWord97Fib = 0x00C0;
constexpr std::uint16_t kFlagEncrypted = 0x0100;
constexpr std::uint16_t kFlagTable1 = 0x0200;
// Ccp counts start at the fourth 32-bit entry (index kFirstStoryCount) and run for eight entries.
constexpr unsigned kStoryCounts = 8;  // ccpText .. ccpHdrTxbx in FibRgLw97
constexpr unsigned kFirstStoryCount = 3;
constexpr unsigned kClxPair = 33;  // fcClx/lcbClx in FibRgFcLcb97
// When this bit is set in a piece's fc, the piece holds 8-bit characters, and its byte offset is
// the rest of fc halved.
constexpr std::uint32_t kCompressedFlag = 0x40000000;
// Fields nested deeper than this are only counted, and everything inside them is suppressed.
constexpr unsigned kMaxTrackedFields = 256;

// Turns the document's characters into text: special characters become
// breaks, and field instructions are dropped.
class StoryText {
 public:
  // `sink` must outlive the story text.
  explicit StoryText(TextSink& sink) : sink_(sink) {}

  // Example: 0x13 "HYPERLINK x" 0x14 "site" 0x15 emits only "site". A field nested inside an
  // instruction stays hidden because the outer instruction still counts. A second separator, and
  // an end with no open field, change nothing.
  void Put(char16_t c) {
    switch (c) {
      case 0x13:  // field begin: its instruction follows
        if (fields_.size() < kMaxTrackedFields)
          fields_.push_back(true), ++inInstruction_;
        else
          ++untracked_;
        return;
      case 0x14:  // field separator: the result follows
        if (untracked_ == 0 && !fields_.empty() && fields_.back())
          fields_.back() = false, --inInstruction_;
        return;
      case 0x15:  // field end
        if (untracked_ > 0)
          --untracked_;
        else if (!fields_.empty()) {
          if (fields_.back()) --inInstruction_;
          fields_.pop_back();
        }
        return;
      default: break;
    }
    if (inInstruction_ > 0 || untracked_ > 0) return;
    switch (c) {
      case 0x0D:  // paragraph end
      case 0x07:  // cell or row end
      case 0x0C:  // page or section break
        sink_.ParagraphEnd();
        return;
      case 0x0B: sink_.LineBreak(); return;
      case 0x1E:  // non-breaking hyphen
        sink_.Unicode('-');
        return;
      default: sink_.Unicode(c);  // the sink drops the remaining control characters
    }
  }

 private:
  TextSink& sink_;
  std::vector<bool> fields_;  // true while in the instruction part
  unsigned inInstruction_ = 0;
  unsigned untracked_ = 0;  // fields nested past the tracked depth
};

}  // namespace

KitError DocReader::Read(Bytes file, const WordLimits&, TextSink& sink) {
  CompoundFile storage(file);
  if (KitError e = storage.Open(); e.failed()) return e.InModule(KitModule::Doc);
  std::string wordStream;
  if (KitError e = storage.ReadStream("WordDocument", wordStream); e.failed())
    return e.InModule(KitModule::Doc);
  const Bytes word(wordStream.data(), wordStream.size());

  std::uint16_t ident = 0, nFib = 0, flags = 0, csw = 0, cslw = 0, pairs = 0;
  if (!word.U16(0, ident) || ident != kWordIdent || !word.U16(2, nFib) || !word.U16(10, flags)) {
    return QUORVAN_KIT_FAIL(DocFib).InModule(KitModule::Doc);
  }
  if (nFib < kFirstWord97Fib) return QUORVAN_KIT_FAIL(DocVersion).InModule(KitModule::Doc);
  if (flags & kFlagEncrypted) return QUORVAN_KIT_FAIL(DocEncrypted).InModule(KitModule::Doc);
  // FibBase (32 bytes), then three counted arrays: 16-bit, 32-bit, offset/length pairs.
  const std::uint64_t rgLw = 32 + 2 + 2ull * (word.U16(32, csw) ? csw : 0) + 2;
  // At least 11 entries are needed to reach the last story count.
  if (!word.U16(rgLw - 2, cslw) || cslw < kFirstStoryCount + kStoryCounts) {
    return QUORVAN_KIT_FAIL(DocFib).InModule(KitModule::Doc);
  }
  // Skips the 32-bit entries and the 16-bit pair count. Example: rgLw 64 and cslw 22 give 64+88+2
  // = 154.
  const std::uint64_t rgFcLcb = rgLw + 4ull * cslw + 2;
  // Pair index 33 must exist, so more than 33 pairs are required.
  if (!word.U16(rgFcLcb - 2, pairs) || pairs <= kClxPair)
    return QUORVAN_KIT_FAIL(DocFib).InModule(KitModule::Doc);
  std::uint64_t totalCp = 0;
  // Sums eight 32-bit counts into 64 bits, so the total cannot overflow. It is the number of
  // character positions over all stories.
  for (unsigned i = 0; i < kStoryCounts; ++i) {
    std::uint32_t count = 0;
    if (!word.U32(rgLw + 4ull * (kFirstStoryCount + i), count))
      return QUORVAN_KIT_FAIL(DocFib).InModule(KitModule::Doc);
    totalCp += count;
  }
  std::uint32_t fcClx = 0, lcbClx = 0;
  if (!word.U32(rgFcLcb + 8ull * kClxPair, fcClx) ||
      !word.U32(rgFcLcb + 8ull * kClxPair + 4, lcbClx)) {
    return QUORVAN_KIT_FAIL(DocFib).InModule(KitModule::Doc);
  }

  std::string tableStream;
  if (KitError e = storage.ReadStream((flags & kFlagTable1) ? "1Table" : "0Table", tableStream);
      e.failed()) {
    return e.InModule(KitModule::Doc);
  }
  const Bytes table(tableStream.data(), tableStream.size());
  if (!table.Has(fcClx, lcbClx)) return QUORVAN_KIT_FAIL(DocPieceTable).InModule(KitModule::Doc);
  const Bytes clx = table.Slice(fcClx, lcbClx);

  // Property runs (clxt 1) come first; the piece table (clxt 2) ends the CLX.
  std::uint64_t at = 0;
  Bytes plc;
  // Each clxt 1 entry is skipped as 3 bytes plus its size, so the offset always grows. Running
  // past the end makes U8 fail, and any other type byte fails the read.
  for (;;) {
    std::uint8_t clxt = 0;
    if (!clx.U8(at, clxt)) return QUORVAN_KIT_FAIL(DocPieceTable).InModule(KitModule::Doc);
    if (clxt == 1) {
      std::uint16_t size = 0;
      if (!clx.U16(at + 1, size)) return QUORVAN_KIT_FAIL(DocPieceTable).InModule(KitModule::Doc);
      at += 3ull + size;
    } else if (clxt == 2) {
      std::uint32_t size = 0;
      if (!clx.U32(at + 1, size) || !clx.Has(at + 5, size)) {
        return QUORVAN_KIT_FAIL(DocPieceTable).InModule(KitModule::Doc);
      }
      plc = clx.Slice(at + 5, size);
      break;
    } else {
      return QUORVAN_KIT_FAIL(DocPieceTable).InModule(KitModule::Doc);
    }
  }
  // n + 1 character positions, then n 8-byte piece descriptors.
  if (plc.Size() < 16 || (plc.Size() - 4) % 12 != 0)
    return QUORVAN_KIT_FAIL(DocPieceTable).InModule(KitModule::Doc);
  // The table holds 4(n+1) bytes of positions plus 8n bytes of descriptors, which is 12n + 4.
  // Example: 28 bytes give 2 pieces.
  const std::uint64_t pieces = (plc.Size() - 4) / 12;

  StoryText text(sink);
  std::uint32_t previousEnd = 0;
  // The size check above keeps these three reads in range.
  for (std::uint64_t i = 0; i < pieces && !sink.Overflowed(); ++i) {
    std::uint32_t cpStart = 0, cpEnd = 0, fc = 0;
    plc.U32(4 * i, cpStart);
    plc.U32(4 * (i + 1), cpEnd);
    plc.U32(4 * (pieces + 1) + 8 * i + 2, fc);
    // Pieces must be in order and must not overlap.
    if (cpEnd < cpStart || cpStart < previousEnd)
      return QUORVAN_KIT_FAIL(DocPieceTable).InModule(KitModule::Doc);
    previousEnd = cpEnd;
    if (cpStart >= totalCp) break;
    // The piece that crosses totalCp is cut short. Example: cpStart 100, cpEnd 300 and totalCp 250
    // give 150 characters.
    const std::uint64_t count = std::min<std::uint64_t>(cpEnd, totalCp) - cpStart;
    const bool compressed = (fc & kCompressedFlag) != 0;
    // Example: fc 0x40000800 has the flag set, so the bytes start at 0x800 / 2 = 0x400.
    const std::uint64_t offset = compressed ? (fc & ~kCompressedFlag) / 2 : fc;
    const Bytes chars = word.Slice(offset, count * (compressed ? 1 : 2));
    // Refuses a piece whose bytes run past the end of the WordDocument stream.
    if (!word.Has(offset, count * (compressed ? 1 : 2)))
      return QUORVAN_KIT_FAIL(DocText).InModule(KitModule::Doc);
    if (compressed) {
      for (std::uint64_t k = 0; k < count; ++k) text.Put(cp1252::ToUnicode(chars.Data()[k]));
    } else {
      for (std::uint64_t k = 0; k < count; ++k) {
        std::uint16_t unit = 0;
        chars.U16(2 * k, unit);
        text.Put(static_cast<char16_t>(unit));
      }
    }
  }
  return KitError();
}

}  // namespace quorvan::kits
