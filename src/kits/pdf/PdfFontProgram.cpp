/*
 * Reads a bare CFF font program far enough to name the glyph each single-byte code selects.
 * ReadCffEncoding walks the Name, Top DICT and String INDEXes in turn, each starting where the
 * last one ends. ReadTopDict then pulls the charset, encoding and CharStrings offsets from the
 * first Top DICT, and the CharStrings INDEX gives the glyph count. The charset maps glyphs to
 * string ids, and the encoding maps codes to glyphs. Ids are named from the built-in table, the
 * three expert ligatures or the String INDEX; other ids below 391 get no name.
 */
#include "kits/pdf/PdfFontProgram.h"

#include <cstdint>
#include <vector>

namespace quorvan::kits::pdf {

namespace {

// The standard strings a CFF font names its glyphs by without storing them:
// string ids 0..228 (the ISOAdobe character set). Ids 229..390 name expert
// glyphs (small capitals, old-style figures), left without text here but
// for the ligatures among them.
// clang-format off
constexpr const char* kStandardStrings[] = {
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
    "quoteright", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
    "colon", "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E",
    "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
    "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "quoteleft",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s",
    "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "exclamdown",
    "cent", "sterling", "fraction", "yen", "florin", "section", "currency", "quotesingle",
    "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl", "endash",
    "dagger", "daggerdbl", "periodcentered", "paragraph", "bullet", "quotesinglbase",
    "quotedblbase", "quotedblright", "guillemotright", "ellipsis", "perthousand", "questiondown",
    "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent", "dieresis", "ring",
    "cedilla", "hungarumlaut", "ogonek", "caron", "emdash", "AE", "ordfeminine", "Lslash", "Oslash",
    "OE", "ordmasculine", "ae", "dotlessi", "lslash", "oslash", "oe", "germandbls", "onesuperior",
    "logicalnot", "mu", "trademark", "Eth", "onehalf", "plusminus", "Thorn", "onequarter", "divide",
    "brokenbar", "degree", "thorn", "threequarters", "twosuperior", "registered", "minus", "eth",
    "multiply", "threesuperior", "copyright", "Aacute", "Acircumflex", "Adieresis", "Agrave",
    "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex", "Edieresis", "Egrave", "Iacute",
    "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex", "Odieresis", "Ograve",
    "Otilde", "Scaron", "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute", "Ydieresis",
    "Zcaron", "aacute", "acircumflex", "adieresis", "agrave", "aring", "atilde", "ccedilla",
    "eacute", "ecircumflex", "edieresis", "egrave", "iacute", "icircumflex", "idieresis", "igrave",
    "ntilde", "oacute", "ocircumflex", "odieresis", "ograve", "otilde", "scaron", "uacute",
    "ucircumflex", "udieresis", "ugrave", "yacute", "ydieresis", "zcaron",
};
// clang-format on
constexpr int kStandardStringCount = 391;
// String ids 266, 267 and 268 are the only ids in the expert range that nameOf turns into names,
// taken from this table.
constexpr std::size_t kFirstExpertLigature = 266;
constexpr const char* kExpertLigatures[] = {"ff", "ffi", "ffl"};

// An INDEX: a count, then count + 1 offsets, then the data they cut.
class CffIndex {
 public:
  // Reads the INDEX at pos; false when it runs past the data.
  bool Read(std::string_view data, std::size_t pos) {
    // Item returns views into this data, so the data must outlive the index.
    data_ = data;
    if (pos + 2 > data.size()) return false;
    // The count is a big-endian 16-bit value; an empty INDEX is just these two bytes, with no
    // offSize byte and no offsets.
    count_ = Byte(pos) << 8 | Byte(pos + 1);
    if (count_ == 0) {
      end_ = pos + 2;
      return true;
    }
    if (pos + 3 > data.size()) return false;
    offSize_ = Byte(pos + 2);
    offsets_ = pos + 3;
    // Offsets are 1 to 4 bytes wide, and all count+1 of them must fit in the data before any is
    // read.
    if (offSize_ < 1 || offSize_ > 4 || offsets_ + (count_ + 1) * offSize_ > data.size())
      return false;
    // Offsets count from 1 at the byte just before the item data, so base_ is that byte. For count
    // 2 and offSize 1 at pos 0, with offsets 1, 4 and 6, the offsets sit at bytes 3..5 and base_
    // is 5. Item 0 is then bytes 6..8, item 1 is bytes 9..10, and end_ is 11.
    base_ = offsets_ + (count_ + 1) * offSize_ - 1;
    const std::size_t last = Offset(count_);
    // The last offset gives the INDEX's length; 0 is rejected because offsets start at 1.
    if (last < 1 || base_ + last > data.size()) return false;
    end_ = base_ + last;
    return true;
  }
  std::size_t Count() const { return count_; }
  std::size_t End() const { return end_; }
  // Item i, or empty when its offsets are out of order.
  std::string_view Item(std::size_t i) const {
    // An index past the count, a zero offset or offsets out of order all give an empty view, so an
    // empty item cannot be told apart from a bad one.
    if (i >= count_) return {};
    const std::size_t from = Offset(i), to = Offset(i + 1);
    if (from < 1 || to < from || base_ + to > end_) return {};
    return data_.substr(base_ + from, to - from);
  }

 private:
  std::size_t Byte(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }
  // Offset i is offSize_ big-endian bytes; Read has already checked that all count+1 offsets lie
  // inside the data.
  std::size_t Offset(std::size_t i) const {
    std::size_t value = 0;
    for (std::size_t b = 0; b < offSize_; ++b)
      value = value << 8 | Byte(offsets_ + i * offSize_ + b);
    return value;
  }

  std::string_view data_;
  std::size_t count_ = 0, offSize_ = 0, offsets_ = 0, base_ = 0, end_ = 0;
};

// The operands of a Top DICT's operators that say where the charset,
// encoding and glyph programs are, and whether the font is CID-keyed.
struct TopDict {
  // charStrings starts at -1 so that a Top DICT lacking that operator is refused; charset and
  // encoding default to 0, the ISOAdobe charset and the standard encoding.
  std::int64_t charset = 0, encoding = 0, charStrings = -1;
  bool cidKeyed = false;
};

// Operands pile up until an operator byte consumes them, and only the last operand before each
// operator is kept, since each operator read here takes a single offset. Truncated operands read
// missing bytes as 0.
TopDict ReadTopDict(std::string_view dict) {
  TopDict top;
  std::vector<std::int64_t> operands;
  std::size_t i = 0;
  auto byte = [&dict](std::size_t at) -> std::int64_t {
    return at < dict.size() ? static_cast<unsigned char>(dict[at]) : 0;
  };
  while (i < dict.size()) {
    const std::int64_t b0 = byte(i);
    // Single-byte integers: 139 is 0, 32 is -107 and 246 is 107.
    if (b0 >= 32 && b0 <= 246) {
      operands.push_back(b0 - 139);
      i += 1;
    } else if (b0 >= 247 && b0 <= 250) {
      // Two-byte positive integers cover 108..1131: 0xF8 0x10 gives (248-247)*256 + 16 + 108 =
      // 380.
      operands.push_back((b0 - 247) * 256 + byte(i + 1) + 108);
      i += 2;
    } else if (b0 >= 251 && b0 <= 254) {
      // This is the negative counterpart: 0xFB 0x00 gives -108.
      operands.push_back(-(b0 - 251) * 256 - byte(i + 1) - 108);
      i += 2;
    } else if (b0 == 28) {
      // Byte 28 introduces a signed big-endian 16-bit operand, and byte 29 below a signed 32-bit
      // one.
      operands.push_back(static_cast<std::int16_t>(byte(i + 1) << 8 | byte(i + 2)));
      i += 3;
    } else if (b0 == 29) {
      operands.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(
          byte(i + 1) << 24 | byte(i + 2) << 16 | byte(i + 3) << 8 | byte(i + 4))));
      i += 5;
    } else if (b0 == 30) {
      // A real number: nibbles up to the one that ends it (0xF).
      ++i;
      while (i < dict.size() && (byte(i) & 0x0F) != 0x0F && (byte(i) >> 4) != 0x0F) ++i;
      // This steps past the byte holding the end nibble. The real stands on the stack as 0, so an
      // offset written as a real reads as 0.
      ++i;
      operands.push_back(0);
    } else {
      // Byte 12 escapes to a two-byte operator, numbered here as 1200 plus its second byte, so 12
      // 30 becomes 1230. Operators 15, 16 and 17 carry the charset, Encoding and CharStrings
      // offsets.
      const std::int64_t op = b0 == 12 ? 1200 + byte(i + 1) : b0;
      i += b0 == 12 ? 2 : 1;
      const std::int64_t value = operands.empty() ? 0 : operands.back();
      if (op == 15) top.charset = value;
      if (op == 16) top.encoding = value;
      if (op == 17) top.charStrings = value;
      if (op == 1230) top.cidKeyed = true;  // ROS: registry, ordering, supplement
      // Each operator clears the stack, so operands never carry over to the next operator.
      operands.clear();
    }
  }
  return top;
}

}  // namespace

// names is written only at the codes the program's own encoding maps, so whatever the caller put
// elsewhere stays. The result is true only when at least one code got a name.
bool ReadCffEncoding(std::string_view cff, std::array<std::string, 256>& names) {
  auto byte = [&cff](std::size_t at) -> std::size_t {
    return at < cff.size() ? static_cast<unsigned char>(cff[at]) : 0;
  };
  auto u16 = [&byte](std::size_t at) { return byte(at) << 8 | byte(at + 1); };
  // The first header byte is the major version, which must be 1. The third is the header size,
  // which is where the Name INDEX begins.
  if (cff.size() < 4 || byte(0) != 1) return false;
  CffIndex nameIndex, topIndex, stringIndex;
  if (!nameIndex.Read(cff, byte(2)) || !topIndex.Read(cff, nameIndex.End()) ||
      !stringIndex.Read(cff, topIndex.End()) || topIndex.Count() == 0)
    return false;
  // Only the first font of a multi-font set is read.
  const TopDict top = ReadTopDict(topIndex.Item(0));
  // Encodings 0 and 1 are the standard and expert ones, not the font's own.
  if (top.cidKeyed || top.encoding <= 1 || top.charStrings <= 0 ||
      static_cast<std::uint64_t>(top.encoding) >= cff.size() ||
      static_cast<std::uint64_t>(top.charStrings) >= cff.size())
    return false;
  // Offsets count from the start of the CFF data; both were checked above to fall inside it.
  CffIndex charStrings;
  if (!charStrings.Read(cff, static_cast<std::size_t>(top.charStrings))) return false;
  // The glyph count includes .notdef and bounds every glyph index used below.
  const std::size_t glyphs = charStrings.Count();

  // The charset: each glyph's string id, glyph 0 being .notdef.
  std::vector<std::size_t> sidOf(glyphs, 0);
  if (top.charset == 0) {
    for (std::size_t g = 0; g < glyphs; ++g) sidOf[g] = g;  // ISOAdobe: glyph g is string g
  } else if (top.charset > 2 && static_cast<std::uint64_t>(top.charset) < cff.size()) {
    std::size_t at = static_cast<std::size_t>(top.charset);
    // Formats 0, 1 and 2 give string ids for glyphs from 1 on. Format 0 gives one 16-bit id per
    // glyph. Formats 1 and 2 give ranges of a first id and a count left, 8-bit or 16-bit; first
    // 100 with left 2 gives the next three glyphs ids 100, 101 and 102.
    const std::size_t format = byte(at++);
    std::size_t g = 1;
    while (g < glyphs && at < cff.size()) {
      if (format == 0) {
        sidOf[g++] = u16(at);
        at += 2;
      } else if (format == 1 || format == 2) {
        const std::size_t first = u16(at);
        const std::size_t left = format == 1 ? byte(at + 2) : u16(at + 2);
        at += format == 1 ? 3 : 4;
        for (std::size_t k = 0; k <= left && g < glyphs; ++k) sidOf[g++] = first + k;
      } else {
        return false;
      }
    }
  } else {
    return false;  // the expert character sets
  }
  // An id inside the built-in table names a standard string, and 266..268 name a ligature. Other
  // ids up to 390 give an empty name, which assign skips. Ids from 391 up are String INDEX item
  // id-391, so id 400 is item 9.
  auto nameOf = [&stringIndex](std::size_t sid) -> std::string {
    if (sid < sizeof(kStandardStrings) / sizeof(kStandardStrings[0])) return kStandardStrings[sid];
    if (sid >= kFirstExpertLigature && sid < kFirstExpertLigature + 3) {
      return kExpertLigatures[sid - kFirstExpertLigature];
    }
    if (sid < kStandardStringCount) return {};
    return std::string(stringIndex.Item(sid - kStandardStringCount));
  };

  // The encoding: codes of glyphs 1, 2, ... (listed or in ranges), then
  // supplementary codes that name a glyph by its string id.
  std::size_t at = static_cast<std::size_t>(top.encoding);
  // The high bit of the format byte says that supplements follow; the low seven bits select format
  // 0 or 1.
  const std::size_t format = byte(at++);
  bool any = false;
  // Codes past 255, empty names and .notdef never write to names. A later assignment to the same
  // code replaces an earlier one, so supplements win over the main table.
  auto assign = [&names, &any](std::size_t code, std::string name) {
    if (code > 255 || name.empty() || name == ".notdef") return;
    names[code] = std::move(name);
    any = true;
  };
  // Glyph 0 is .notdef and is never encoded, so the walk starts at glyph 1.
  std::size_t g = 1;
  if ((format & 0x7F) == 0) {
    // In format 0 a count is followed by one code per glyph, in glyph order.
    const std::size_t codes = byte(at++);
    for (std::size_t k = 0; k < codes && at < cff.size(); ++k, ++g) {
      const std::size_t code = byte(at++);
      // Codes for glyphs past the CharStrings count are consumed but dropped.
      if (g < glyphs) assign(code, nameOf(sidOf[g]));
    }
  } else if ((format & 0x7F) == 1) {
    // In format 1 each range is a first code and a count left; first 65 with left 2 gives the next
    // three glyphs codes 65, 66 and 67.
    const std::size_t ranges = byte(at++);
    for (std::size_t r = 0; r < ranges && at + 1 < cff.size(); ++r) {
      const std::size_t first = byte(at), left = byte(at + 1);
      at += 2;
      // The inner loop is bounded by left, which is at most 255, and not by the data size.
      for (std::size_t k = 0; k <= left; ++k, ++g) {
        if (g < glyphs) assign(first + k, nameOf(sidOf[g]));
      }
    }
  } else {
    return false;
  }
  if (format & 0x80) {
    // Each supplement is 3 bytes: a code, then the 16-bit string id of the glyph that code also
    // selects.
    const std::size_t supplements = byte(at++);
    for (std::size_t k = 0; k < supplements && at + 2 < cff.size(); ++k, at += 3) {
      assign(byte(at), nameOf(u16(at + 1)));
    }
  }
  return any;
}

}  // namespace quorvan::kits::pdf
