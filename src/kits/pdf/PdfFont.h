#pragma once
// A font as the text reader needs it: how a shown string splits into
// character codes, the Unicode text of each code and its advance width.
// Simple fonts take one byte per code, their text from the ToUnicode map
// where it has the code, else from /Encoding (a base encoding and its
// /Differences). Type0 (CID) fonts take the code lengths of their CMap's
// code space ranges (two bytes for Identity-H/V) and their text from the
// ToUnicode map only. Built once per font object; const use from one thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kits/pdf/PdfDocument.h"

namespace quorvan::kits::pdf {

// A ToUnicode (or encoding) CMap: code space ranges and code-to-text maps.
class CMap {
 public:
  // Reads the CMap's program; entries past maxEntries are dropped.
  void Parse(std::string_view program, std::size_t maxEntries);

  bool HasCodeSpace() const { return !codeSpace_.empty(); }
  // The length (1..4) of the code at the start of bytes, by the code space
  // ranges; fallback when none matches.
  int CodeLength(std::string_view bytes, int fallback) const;
  // The text of a code of that length, or nullptr.
  const std::u32string* Lookup(std::uint32_t code, int length) const;
  bool Empty() const { return map_.empty(); }

 private:
  struct CodeRange {
    int length;
    std::uint32_t low, high;
  };
  static std::uint64_t Key(std::uint32_t code, int length) {
    return (static_cast<std::uint64_t>(length) << 32) | code;
  }
  void Add(std::uint32_t code, int length, std::u32string text, std::size_t maxEntries);

  std::vector<CodeRange> codeSpace_;
  std::unordered_map<std::uint64_t, std::u32string> map_;
};

struct PdfGlyph {
  std::u32string text;     // empty when the font says nothing about the code
  double width = 0;        // the advance, in text space units for a size of 1
  bool wordSpace = false;  // a single-byte code 32: word spacing applies
};

class PdfFont {
 public:
  // Reads the font dictionary (font may be null: an unknown font name).
  PdfFont(PdfDocument& document, const PdfObject& font);

  // The glyphs of a shown string, appended to out.
  void Decode(std::string_view bytes, std::vector<PdfGlyph>& out) const;
  // The font's em in text space units for a size of 1: 1 for all but Type3
  // fonts, whose glyph space is their own (guessed from their letters'
  // widths). Gaps between glyphs are judged against it.
  double EmScale() const { return emScale_; }

 private:
  void ReadSimpleFont(PdfDocument& document, const PdfDict& font);
  void ReadCidFont(PdfDocument& document, const PdfDict& font);
  double WidthOf(std::uint32_t code) const;
  // A Type3 font's em, from the width of its "m" (or else of any letter,
  // or any glyph) against that of a typical font.
  void GuessType3Em(double verticalScale);
  // An embedded font program's own encoding into simpleText_: a Type1
  // program's clear-text /Encoding array, or a CFF program's encoding and
  // charset; false when it has none or uses the standard one.
  bool ReadBuiltInEncoding(PdfDocument& document, const PdfObject& descriptor);

  bool composite_ = false;
  CMap toUnicode_;
  CMap encodingCMap_;  // a Type0 font's embedded encoding CMap
  std::array<std::u32string, 256> simpleText_;
  std::unordered_map<std::uint32_t, double> widths_;  // by code (simple) or CID (composite)
  double defaultWidth_ = 0.5;
  double widthScale_ = 0.001;  // glyph space to text space (a Type3 font's matrix)
  double emScale_ = 1;
};

}  // namespace quorvan::kits::pdf
