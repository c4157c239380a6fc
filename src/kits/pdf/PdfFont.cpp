/*
 * Builds, for one PDF font dictionary, the text and advance width of each character code, which
 * Decode then applies to string bytes. The constructor reads the ToUnicode CMap first. Simple
 * fonts then fill a 256-entry text table from a base encoding, an embedded program's encoding and
 * /Differences, and take widths from /Widths or standard metrics. Type0 fonts read their encoding
 * CMap only for its code space, and their widths from the CID font's /W. CMap holds code space
 * ranges and code-to-text entries, used on both paths.
 */
#include "kits/pdf/PdfFont.h"

#include <algorithm>
#include <cmath>

#include "base/Windows1252.h"
#include "kits/pdf/PdfEncodings.h"
#include "kits/pdf/PdfFontProgram.h"
#include "kits/pdf/PdfStandardMetrics.h"

namespace quorvan::kits::pdf {

namespace {

// Reads up to four bytes as one big-endian code; any further bytes are ignored. Example:
// "\x01\x02" gives 0x0102.
std::uint32_t CodeOf(std::string_view bytes) {
  std::uint32_t code = 0;
  for (char c : bytes.substr(0, 4)) code = (code << 8) | static_cast<unsigned char>(c);
  return code;
}

// UTF-16BE (ToUnicode targets) to code points; a lone surrogate is kept as is.
std::u32string Utf16BeText(std::string_view bytes) {
  std::u32string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t unit =
        (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
    // A low surrogate right after a high one merges with it into one code point. Example: D83D
    // then DE00 give 0x1F600.
    if (unit >= 0xDC00 && unit <= 0xDFFF && !text.empty() && text.back() >= 0xD800 &&
        text.back() <= 0xDBFF) {
      text.back() = 0x10000 + ((text.back() - 0xD800) << 10) + (unit - 0xDC00);
    } else {
      text += unit;
    }
  }
  // Only a string of exactly one byte is read as that byte's value; the loop leaves out the odd
  // last byte of a longer string.
  if (bytes.size() == 1) text += static_cast<unsigned char>(bytes[0]);
  return text;
}

constexpr int kCMapDepth = 8;

// Names some producers give the glyphs of their own fonts: the character
// code in decimal after a letter or two ("a97", "g65", "C33"). Read as
// Windows-1252 codes, as readers of PDF commonly do for names no table knows.
bool NumericGlyphName(std::string_view name, std::u32string& out) {
  // At most two leading letters are counted, and the rest must be two or three digits. Example:
  // "g65" gives one letter and code 65, read as 'A'; "a7" and "abc12" are refused.
  std::size_t letters = 0;
  while (letters < name.size() && letters < 2 &&
         ((name[letters] >= 'a' && name[letters] <= 'z') ||
          (name[letters] >= 'A' && name[letters] <= 'Z')))
    ++letters;
  const std::size_t digits = name.size() - letters;
  if (letters == 0 || digits < 2 || digits > 3) return false;
  int code = 0;
  for (std::size_t i = letters; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    code = code * 10 + (name[i] - '0');
  }
  // Control codes below 32, and values above one byte, are refused.
  if (code < 32 || code > 255) return false;
  out.assign(1, cp1252::ToUnicode(static_cast<unsigned char>(code)));
  return true;
}

}  // namespace

// Once the map holds maxEntries, new keys are dropped but an existing key can still be replaced; a
// limit of 0 keeps no entries at all. Keys join code and byte length, so <41> and <0041> are
// different entries.
void CMap::Add(std::uint32_t code, int length, std::u32string text, std::size_t maxEntries) {
  if (map_.size() >= maxEntries && map_.count(Key(code, length)) == 0) return;
  map_[Key(code, length)] = std::move(text);
}

// Reads the program as a stream of tokens and acts only inside codespacerange, bfchar and bfrange
// sections; other tokens, cidrange sections included, are passed over. Each section loop ends at
// its end keyword or when tokens run out.
void CMap::Parse(std::string_view program, std::size_t maxEntries) {
  PdfParser parser(program, 0);
  PdfObject token;
  auto next = [&parser, &token] { return parser.ParseObject(token, kCMapDepth, false); };
  while (next()) {
    if (token.IsKeyword("begincodespacerange")) {
      for (;;) {
        if (!next() || token.IsKeyword("endcodespacerange")) break;
        PdfObject low = token;
        if (!next()) break;
        // A malformed pair is skipped whole, since both of its tokens were already read. Low and
        // high must be strings of equal length, 1 to 4 bytes.
        if (!low.Is(PdfType::String) || !token.Is(PdfType::String) || low.text.empty() ||
            low.text.size() > 4 || token.text.size() != low.text.size())
          continue;
        codeSpace_.push_back(
            CodeRange{static_cast<int>(low.text.size()), CodeOf(low.text), CodeOf(token.text)});
      }
    } else if (token.IsKeyword("beginbfchar")) {
      for (;;) {
        if (!next() || token.IsKeyword("endbfchar")) break;
        PdfObject source = token;
        if (!next()) break;
        if (!source.Is(PdfType::String) || source.text.empty() || source.text.size() > 4) continue;
        std::u32string text;
        // A target is UTF-16BE text, or a glyph name read as in /Differences; any other target
        // leaves the code unmapped.
        if (token.Is(PdfType::String)) {
          text = Utf16BeText(token.text);
        } else if (token.Is(PdfType::Name)) {
          if (!GlyphNameToUnicode(token.text, text)) continue;
        } else {
          continue;
        }
        Add(CodeOf(source.text), static_cast<int>(source.text.size()), std::move(text), maxEntries);
      }
    } else if (token.IsKeyword("beginbfrange")) {
      for (;;) {
        if (!next() || token.IsKeyword("endbfrange")) break;
        PdfObject low = token;
        if (!next()) break;
        PdfObject high = token;
        if (!next()) break;
        if (!low.Is(PdfType::String) || !high.Is(PdfType::String) || low.text.empty() ||
            low.text.size() > 4 || high.text.size() != low.text.size())
          continue;
        const int length = static_cast<int>(low.text.size());
        const std::uint32_t first = CodeOf(low.text);
        std::uint32_t last = CodeOf(high.text);
        // A reversed range is dropped.
        if (last < first) continue;
        // Ranges vary only in their last byte; a wider one is held to 65536 codes.
        if (last - first > 0xFFFF) last = first + 0xFFFF;
        // A string target gives the first code's text, and each later code adds its offset to the
        // last code point. Example: <0041> <0043> <0061> maps 0x41, 0x42 and 0x43 to "a", "b" and
        // "c".
        if (token.Is(PdfType::String)) {
          const std::u32string base = Utf16BeText(token.text);
          if (base.empty()) continue;
          for (std::uint32_t code = first; code <= last; ++code) {
            std::u32string text = base;
            text.back() += code - first;
            Add(code, length, std::move(text), maxEntries);
            // The range stops early once the map is full.
            if (map_.size() >= maxEntries) break;
          }
        } else if (const PdfArray* targets = token.Array()) {
          // An array target gives one string per code, in order. Codes past the array's end stay
          // unmapped, and non-string items are skipped.
          for (std::uint32_t code = first; code <= last && code - first < targets->size(); ++code) {
            const PdfObject& target = (*targets)[code - first];
            if (target.Is(PdfType::String)) Add(code, length, Utf16BeText(target.text), maxEntries);
          }
        }
      }
    }
  }
}

// Tries lengths 1 to 4, shortest first, and returns the first length whose leading bytes fall in a
// range of that length. Example: with <00>-<80> and <8140>-<9FFC>, bytes 82 A0 fail one byte, then
// fit 81..9F and 40..FC, giving 2. Returns fallback when none matches.
int CMap::CodeLength(std::string_view bytes, int fallback) const {
  for (int length = 1; length <= 4 && static_cast<std::size_t>(length) <= bytes.size(); ++length) {
    const std::uint32_t code = CodeOf(bytes.substr(0, static_cast<std::size_t>(length)));
    for (const CodeRange& range : codeSpace_) {
      if (range.length != length) continue;
      // Each byte within its own bounds, as code space ranges are defined.
      bool inside = true;
      for (int b = 0; b < length; ++b) {
        const int shift = 8 * (length - 1 - b);
        const std::uint32_t v = (code >> shift) & 0xFF;
        if (v < ((range.low >> shift) & 0xFF) || v > ((range.high >> shift) & 0xFF)) {
          inside = false;
          break;
        }
      }
      if (inside) return length;
    }
  }
  return fallback;
}

const std::u32string* CMap::Lookup(std::uint32_t code, int length) const {
  auto found = map_.find(Key(code, length));
  return found == map_.end() ? nullptr : &found->second;
}

// A font object that is not a dictionary leaves every member at its default. maxEntries caps the
// tables read for this font at the document's object limit and at most 2^20 entries.
PdfFont::PdfFont(PdfDocument& document, const PdfObject& font) {
  const PdfDict* dict = font.Dict();
  if (dict == nullptr) return;
  const std::size_t maxEntries = std::min<std::size_t>(document.limits().maxObjects, 1u << 20);
  PdfObject toUnicode = document.Get(dict, "ToUnicode");
  std::string program;
  // ToUnicode is read for both font kinds because Decode consults it first in either case; a
  // missing or undecodable stream leaves the CMap empty.
  if (document.DecodeStream(toUnicode, program)) toUnicode_.Parse(program, maxEntries);
  PdfObject subtype = document.Get(dict, "Subtype");
  if (subtype.IsName("Type0")) {
    composite_ = true;
    ReadCidFont(document, *dict);
  } else {
    ReadSimpleFont(document, *dict);
  }
}

void PdfFont::ReadSimpleFont(PdfDocument& document, const PdfDict& font) {
  PdfObject subtype = document.Get(&font, "Subtype");
  double verticalScale = 1;  // a Type3 matrix's height against its width
  // Type3 widths are in the font's own glyph space: FontMatrix's horizontal scale converts them,
  // and the vertical-to-horizontal ratio is kept for the em guess. Example: [0.001 0 0 0.002 0 0]
  // gives widthScale_ 0.001 and verticalScale 2.
  if (subtype.IsName("Type3")) {
    PdfObject matrix = document.Get(&font, "FontMatrix");
    if (const PdfArray* m = matrix.Array(); m != nullptr && !m->empty() &&
                                            (*m)[0].Is(PdfType::Number) &&
                                            std::isfinite((*m)[0].number)) {
      widthScale_ = std::fabs((*m)[0].number);
      if (m->size() >= 4 && (*m)[3].Is(PdfType::Number) && std::isfinite((*m)[3].number) &&
          widthScale_ > 0)
        verticalScale = std::fabs((*m)[3].number) / widthScale_;
    }
  }
  // The base encoding: the font's own, else Standard (Type1) or WinAnsi-like
  // (TrueType and others, whose built-in encodings are mostly Latin).
  BaseEncoding base = subtype.IsName("Type1") || subtype.IsName("MMType1") ? BaseEncoding::Standard
                                                                           : BaseEncoding::WinAnsi;
  PdfObject descriptor = document.Get(&font, "FontDescriptor");
  const std::int64_t flags =
      IntegerOf(descriptor.Dict() ? descriptor.Dict()->Find("Flags") : nullptr, 0);
  PdfObject baseFont = document.Get(&font, "BaseFont");
  // In the descriptor's Flags, 4 marks a symbolic font and 32 a nonsymbolic one; only a font with
  // the first and without the second counts as symbolic.
  const bool symbolic = (flags & 4) != 0 && (flags & 32) == 0;
  // The base font name overrides the subtype default: "Symbol" anywhere in it picks the Symbol
  // encoding, and "Dingbats" picks none.
  if (baseFont.Is(PdfType::Name) && baseFont.text.find("Symbol") != std::string::npos)
    base = BaseEncoding::Symbol;
  else if (baseFont.Is(PdfType::Name) && baseFont.text.find("Dingbats") != std::string::npos)
    base = BaseEncoding::None;
  else if (symbolic && subtype.IsName("TrueType"))
    base = BaseEncoding::WinAnsi;  // symbolic TrueType fonts: their codes are mostly Latin
  // A name in /Encoding replaces the base only when it names a known encoding. A dictionary's
  // /BaseEncoding does the same, and the dictionary itself is kept for /Differences.
  PdfObject encoding = document.Get(&font, "Encoding");
  const PdfDict* differences = nullptr;
  if (encoding.Is(PdfType::Name)) {
    const BaseEncoding named = BaseEncodingNamed(encoding.text);
    if (named != BaseEncoding::None) base = named;
  } else if (const PdfDict* e = encoding.Dict()) {
    PdfObject baseName = document.Get(e, "BaseEncoding");
    if (baseName.Is(PdfType::Name) && BaseEncodingNamed(baseName.text) != BaseEncoding::None)
      base = BaseEncodingNamed(baseName.text);
    differences = e;
  }
  // namedBase is true for any /Encoding name, known or not, and for any /BaseEncoding entry. Only
  // without either is the embedded program's encoding tried in place of the base table.
  const bool namedBase =
      encoding.Is(PdfType::Name) ||
      (encoding.Dict() != nullptr && encoding.Dict()->Find("BaseEncoding") != nullptr);
  if (!namedBase && ReadBuiltInEncoding(document, descriptor)) {
    // The embedded font program's own encoding stands in for the base.
  } else {
    // Codes the table marks 0 keep empty text.
    const auto& table = EncodingTable(base);
    for (int c = 0; c < 256; ++c) {
      if (table[c] != 0) simpleText_[c].assign(1, table[c]);
    }
  }
  // /Differences is applied last, on top of whichever base was chosen.
  if (differences != nullptr) {
    PdfObject list = document.Get(differences, "Differences");
    if (const PdfArray* items = list.Array()) {
      // code starts at -1, so names before the first number are ignored.
      std::int64_t code = -1;
      for (const PdfObject& item : *items) {
        // A number restarts the run at that code, and each name takes the current code and
        // advances it. Example: [65 /Alpha /Beta] sets codes 65 and 66 from those names. Names
        // that run past 255 are ignored.
        if (item.Is(PdfType::Number)) {
          code = IntegerOf(&item, -1, 0, 255);
        } else if (item.Is(PdfType::Name) && code >= 0 && code < 256) {
          std::u32string text;
          // A name the table does not know leaves the code without text.
          if (GlyphNameToUnicode(item.text, text) || NumericGlyphName(item.text, text)) {
            simpleText_[code] = std::move(text);
          } else {
            simpleText_[code].clear();
          }
          ++code;
        }
      }
    }
  }
  // Widths: /Widths from /FirstChar, else the descriptor's /MissingWidth.
  const std::int64_t firstChar = IntegerOf(font.Find("FirstChar"), 0, 0, 255);
  PdfObject widths = document.Get(&font, "Widths");
  const double missing = static_cast<double>(IntegerOf(
      descriptor.Dict() ? descriptor.Dict()->Find("MissingWidth") : nullptr, 0, 0, 100000));
  if (const PdfArray* list = widths.Array()) {
    // Codes not covered by /Widths take MissingWidth, scaled like the listed widths; non-numeric
    // entries also fall back to it.
    defaultWidth_ = missing * widthScale_;
    // firstChar + i < 256 keeps widths to byte codes, however long the array.
    for (std::size_t i = 0; i < list->size() && firstChar + i < 256; ++i) {
      PdfObject w = document.Resolve((*list)[i]);
      if (w.Is(PdfType::Number) && std::isfinite(w.number)) {
        widths_[static_cast<std::uint32_t>(firstChar + i)] = w.number * widthScale_;
      }
    }
  } else {
    // The standard fonts come without widths: their own where the font is
    // one of them, else half an em, a fair average.
    defaultWidth_ = 0.5;
    // StandardFontWidth finds each code by its decoded text, so this must run after the encoding
    // and /Differences are final. A negative result means no width is known, and the code keeps
    // the default.
    if (baseFont.Is(PdfType::Name)) {
      for (std::uint32_t code = 0; code < 256; ++code) {
        const double width = StandardFontWidth(baseFont.text, simpleText_[code]);
        if (width >= 0) widths_[code] = width;
      }
    }
  }
  // The em guess needs both widths and text, so it runs last.
  if (subtype.IsName("Type3")) GuessType3Em(verticalScale);
}

// Estimates a Type3 em: a glyph whose text is "m" settles it at once. Otherwise the first letter
// with a width replaces any earlier guess, which came from the first glyph with a width. Example:
// 'A' at 300 and no "m" give 600. The result times verticalScale is stored only when positive and
// finite.
void PdfFont::GuessType3Em(double verticalScale) {
  // Typical widths in ems: an "m" 0.6, a letter or any glyph 0.5.
  double guess = 0;
  bool fromLetter = false;
  for (std::uint32_t code = 0; code < 256; ++code) {
    const auto found = widths_.find(code);
    // The test is written so that NaN fails as well as zero and negative widths.
    if (found == widths_.end() || !(found->second > 0)) continue;
    const std::u32string& text = simpleText_[code];
    if (text == U"m") {
      guess = found->second / 0.6;
      break;
    }
    const bool letter = text.size() == 1 &&
                        ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
    if ((letter && !fromLetter) || guess == 0) {
      guess = found->second / 0.5;
      fromLetter = letter;
    }
  }
  if (guess > 0 && std::isfinite(guess * verticalScale) && guess * verticalScale > 0) {
    emScale_ = guess * verticalScale;
  }
}

// An encoding given as a stream is parsed with a limit of 0, so only its code space is kept, which
// is all Decode asks of it. A named encoding leaves encodingCMap_ empty.
void PdfFont::ReadCidFont(PdfDocument& document, const PdfDict& font) {
  PdfObject encoding = document.Get(&font, "Encoding");
  if (encoding.Is(PdfType::Stream)) {
    std::string program;
    if (document.DecodeStream(encoding, program)) encodingCMap_.Parse(program, 0);
  }
  PdfObject descendants = document.Get(&font, "DescendantFonts");
  PdfObject cidFont;
  // Only the first descendant font is read.
  if (const PdfArray* list = descendants.Array(); list != nullptr && !list->empty()) {
    cidFont = document.Resolve(list->front());
  }
  const PdfDict* cid = cidFont.Dict();
  // Widths default to 1 em until /DW gives another value; CID widths are in thousandths.
  defaultWidth_ = 1.0;
  if (cid == nullptr) return;
  PdfObject dw = document.Get(cid, "DW");
  if (dw.Is(PdfType::Number) && std::isfinite(dw.number)) defaultWidth_ = dw.number / 1000;
  PdfObject w = document.Get(cid, "W");
  const PdfArray* list = w.Array();
  if (list == nullptr) return;
  const std::size_t maxEntries = std::min<std::size_t>(document.limits().maxObjects, 1u << 20);
  // /W mixes two forms: "c [w1 w2 ...]" covers consecutive codes from c, and "cfirst clast w"
  // gives one width to a span. Example: [1 [500 600] 10 20 250] sets 1 to 0.5, 2 to 0.6 and 10
  // through 20 to 0.25. Reading stops at an entry that is no valid code.
  for (std::size_t i = 0; i < list->size() && widths_.size() < maxEntries;) {
    const std::int64_t first = IntegerOf(&(*list)[i], -1, 0, 0xFFFFFF);
    if (first < 0 || i + 1 >= list->size()) break;
    PdfObject second = document.Resolve((*list)[i + 1]);
    if (const PdfArray* each = second.Array()) {
      for (std::size_t k = 0; k < each->size() && widths_.size() < maxEntries; ++k) {
        PdfObject value = document.Resolve((*each)[k]);
        if (value.Is(PdfType::Number)) {
          widths_[static_cast<std::uint32_t>(first + static_cast<std::int64_t>(k))] =
              value.number / 1000;
        }
      }
      i += 2;
      continue;
    }
    if (i + 2 >= list->size()) break;
    const std::int64_t last = IntegerOf(&second, -1, 0, 0xFFFFFF);
    PdfObject value = document.Resolve((*list)[i + 2]);
    // A reversed span or a non-numeric width skips the triple without stopping the list.
    if (last >= first && value.Is(PdfType::Number)) {
      for (std::int64_t c = first; c <= last && widths_.size() < maxEntries; ++c) {
        widths_[static_cast<std::uint32_t>(c)] = value.number / 1000;
      }
    }
    i += 3;
  }
}

// Returns true only when at least one code got text from the program, so an empty or unreadable
// program lets the base table apply instead.
bool PdfFont::ReadBuiltInEncoding(PdfDocument& document, const PdfObject& descriptor) {
  std::string program;
  PdfObject compact = document.Get(descriptor.Dict(), "FontFile3");
  if (document.Get(compact.Dict(), "Subtype").IsName("Type1C")) {
    // A CFF program: its encoding names glyphs through its charset.
    std::array<std::string, 256> names;
    if (!document.DecodeStream(compact, program) || !ReadCffEncoding(program, names)) return false;
    bool any = false;
    // Codes whose glyph name is empty or unknown keep their current text.
    for (std::size_t code = 0; code < names.size(); ++code) {
      std::u32string text;
      if (!names[code].empty() &&
          (GlyphNameToUnicode(names[code], text) || NumericGlyphName(names[code], text))) {
        simpleText_[code] = std::move(text);
        any = true;
      }
    }
    return any;
  }
  PdfObject file = document.Get(descriptor.Dict(), "FontFile");
  if (!document.DecodeStream(file, program)) return false;
  // The encoding lies in the clear-text part, before the encrypted one.
  std::string_view clear(program);
  // Length1 marks the end of the clear-text part. A missing or out-of-range value keeps the whole
  // program, and "eexec" may cut it further.
  const std::int64_t length1 = IntegerOf(file.Dict()->Find("Length1"), -1, 0, INT32_MAX);
  if (length1 > 0 && static_cast<std::uint64_t>(length1) < clear.size()) {
    clear = clear.substr(0, static_cast<std::size_t>(length1));
  }
  const std::size_t eexec = clear.find("eexec");
  if (eexec != std::string_view::npos) clear = clear.substr(0, eexec);
  const std::size_t at = clear.find("/Encoding");
  if (at == std::string_view::npos) return false;
  // Parsing starts just after "/Encoding", whose 9 characters are skipped.
  PdfParser parser(clear, at + 9);
  PdfObject token;
  // StandardEncoding adds nothing of the program's own, so returning false lets the Standard table
  // apply.
  if (!parser.ParseObject(token, 1, false) || token.IsKeyword("StandardEncoding")) return false;
  // "dup <code> /<name> put", repeated, up to the "def" that ends the array.
  PdfObject previous, name;
  bool any = false;
  while (parser.ParseObject(token, 1, false) && !token.IsKeyword("def")) {
    if (token.IsKeyword("put") && previous.Is(PdfType::Name) && name.Is(PdfType::Number)) {
      const std::int64_t code = IntegerOf(&name, -1, 0, 255);
      std::u32string text;
      if (code >= 0 &&
          (GlyphNameToUnicode(previous.text, text) || NumericGlyphName(previous.text, text))) {
        simpleText_[static_cast<std::size_t>(code)] = std::move(text);
        any = true;
      }
    }
    name = previous;
    previous = token;
  }
  return any;
}

// Codes with no width of their own take defaultWidth_.
double PdfFont::WidthOf(std::uint32_t code) const {
  auto found = widths_.find(code);
  return found == widths_.end() ? defaultWidth_ : found->second;
}

// Appends one glyph per code to out without clearing it.
void PdfFont::Decode(std::string_view bytes, std::vector<PdfGlyph>& out) const {
  std::size_t i = 0;
  while (i < bytes.size()) {
    PdfGlyph glyph;
    if (!composite_) {
      // Simple fonts take one byte per code, and a one-byte ToUnicode entry wins over the
      // encoding's text.
      const auto code = static_cast<unsigned char>(bytes[i++]);
      if (const std::u32string* text = toUnicode_.Lookup(code, 1)) {
        glyph.text = *text;
      } else {
        glyph.text = simpleText_[code];
      }
      glyph.width = WidthOf(code);
      // Word spacing applies only to byte 32.
      glyph.wordSpace = code == 32;
      out.push_back(std::move(glyph));
      continue;
    }
    // Composite code length comes from the encoding CMap's code space (fallback 1), else
    // ToUnicode's (fallback 2), else is 2 bytes.
    const std::string_view rest = bytes.substr(i);
    int length = 2;
    if (encodingCMap_.HasCodeSpace()) {
      length = encodingCMap_.CodeLength(rest, 1);
    } else if (toUnicode_.HasCodeSpace()) {
      length = toUnicode_.CodeLength(rest, 2);
    }
    // The length is cut to the bytes left, so a lone trailing byte becomes a one-byte code.
    length = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(length), rest.size()));
    const std::uint32_t code = CodeOf(rest.substr(0, static_cast<std::size_t>(length)));
    i += static_cast<std::size_t>(length);
    // Composite text comes only from ToUnicode; unmapped codes give glyphs with empty text.
    if (const std::u32string* text = toUnicode_.Lookup(code, length)) glyph.text = *text;
    glyph.width = WidthOf(code);
    // Only a one-byte code 32 counts as a word space; a two-byte code never does.
    glyph.wordSpace = length == 1 && code == 32;
    out.push_back(std::move(glyph));
  }
}

}  // namespace quorvan::kits::pdf
