#include "filters/HtmlMarkupReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/Ascii.h"
#include "base/ByteRuns.h"
#include "base/Windows1252.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvan {

namespace {

struct Entity {
  std::string_view name;
  unsigned char byte;
};

// Names compare exactly, case included. The byte given is the byte delivered,
// also where it is not the Windows-1252 code of the named character: words in
// existing catalogs were indexed with these bytes, and queries must match them.
constexpr Entity kEntities[] = {
    {"cent", 189},   {"pound", 156},  {"yen", 190},    {"brvbar", 124}, {"sect", 167},
    {"ETH", 209},    {"eth", 208},    {"THORN", 232},  {"thorn", 231},  {"AElig", 198},
    {"aelig", 230},  {"OElig", 79},   {"oelig", 111},  {"Oslash", 216}, {"oslash", 248},
    {"Ccedil", 128}, {"ccedil", 135}, {"szlig", 225},  {"Ntilde", 165}, {"ntilde", 164},
    {"Aacute", 193}, {"Agrave", 192}, {"Acirc", 194},  {"Auml", 196},   {"Atilde", 195},
    {"Aring", 197},  {"aacute", 225}, {"agrave", 224}, {"acirc", 226},  {"auml", 228},
    {"atilde", 227}, {"aring", 229},  {"Eacute", 201}, {"Egrave", 200}, {"Ecirc", 202},
    {"Euml", 203},   {"eacute", 233}, {"egrave", 232}, {"ecirc", 234},  {"euml", 235},
    {"Iacute", 205}, {"Igrave", 204}, {"Icirc", 206},  {"Iuml", 207},   {"iacute", 237},
    {"igrave", 236}, {"icirc", 238},  {"iuml", 239},   {"Oacute", 211}, {"Ograve", 210},
    {"Ocirc", 212},  {"Ouml", 214},   {"Otilde", 213}, {"oacute", 243}, {"ograve", 242},
    {"ocirc", 244},  {"ouml", 246},   {"otilde", 245}, {"Uacute", 218}, {"Ugrave", 217},
    {"Ucirc", 219},  {"Uuml", 220},   {"uacute", 250}, {"ugrave", 249}, {"ucirc", 251},
    {"uuml", 252},   {"Yacute", 221}, {"Yuml", 152},   {"yacute", 253}, {"yuml", 255},
};
static_assert(sizeof kEntities / sizeof kEntities[0] == 70);

// The longest name in the table; no longer name is looked for.
constexpr std::size_t kLongestEntityName = 6;
static_assert(std::all_of(std::begin(kEntities), std::end(kEntities),
                          [](const Entity& e) { return e.name.size() <= kLongestEntityName; }));

// A name of up to seven bytes as one number, its length in the highest
// place, so that two names are equal exactly when their numbers are.
constexpr std::uint64_t EntityKey(std::string_view name) {
  std::uint64_t key = name.size();
  for (const char c : name) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}

struct KeyedEntity {
  std::uint64_t key;
  unsigned char byte;
};

// The table by key, for a binary search: a page holds many entities not in
// it (&lt;, &amp;, &#8217;), which a walk would compare with all 70 names.
constexpr auto kEntitiesByKey = [] {
  std::array<KeyedEntity, std::size(kEntities)> keyed{};
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    keyed[i] = {EntityKey(kEntities[i].name), kEntities[i].byte};
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const KeyedEntity& a, const KeyedEntity& b) { return a.key < b.key; });
  return keyed;
}();

// An entity name ends at the first ';' among the 20 bytes after the '&'.
constexpr std::uint32_t kEntityWindow = 20;

// The elements that sit inside a run of text: their tags join the words on
// either side ("<span class=\"initial\">T</span>he" reads "The"). Every other
// tag ends a word. Superscripts and subscripts are not among them: in books
// they are mostly note references, which must not glue to the word before.
constexpr std::string_view kInlineElements[] = {
    "a",    "abbr",   "acronym", "b",    "bdi",  "bdo",  "big", "cite", "code",
    "data", "del",    "dfn",     "em",   "font", "i",    "ins", "kbd",  "mark",
    "q",    "rb",     "rp",      "rt",   "rtc",  "ruby", "s",   "samp", "small",
    "span", "strike", "strong",  "time", "tt",   "u",    "var", "wbr",
};

// Markup is dense: most tags and most runs of text between them are shorter
// than 16 bytes, where a call of the C library's search costs more than the
// search. So the reader first looks 16 bytes at a time itself (with the
// processor's 16-byte compares where it has them), and calls the library
// only where less than a block of the page or of the caller's room is left.
constexpr std::uint32_t kBlock = 16;

#if defined(__SSE2__)
inline __m128i LoadBlock(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// Bit i set where byte i of `v` is `c`.
inline std::uint32_t Matches(__m128i v, char c) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}
#endif

// The offset of the first '>' in the block at `p`, or kBlock when none.
inline std::uint32_t TagEndInBlock(const unsigned char* p) {
#if defined(__SSE2__)
  const std::uint32_t found = Matches(LoadBlock(p), '>');
  return found != 0 ? static_cast<std::uint32_t>(std::countr_zero(found)) : kBlock;
#else
  const void* at = std::memchr(p, '>', kBlock);
  return at != nullptr ? static_cast<std::uint32_t>(static_cast<const unsigned char*>(at) - p)
                       : kBlock;
#endif
}

// Copies the block at `p` to `out` with its control bytes blanked, and
// returns the offset of its first '<' or '&' (kBlock when none): the bytes
// before it are the text; those after it are copied but not delivered.
inline std::uint32_t CopyTextBlock(const unsigned char* p, char* out) {
#if defined(__SSE2__)
  const __m128i v = LoadBlock(p);
  // A byte below 0x20 is one whose minimum with 0x1F is itself.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
  const __m128i text =
      _mm_or_si128(_mm_andnot_si128(control, v), _mm_and_si128(control, _mm_set1_epi8(' ')));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
  const std::uint32_t stops = Matches(v, '<') | Matches(v, '&');
  return stops != 0 ? static_cast<std::uint32_t>(std::countr_zero(stops)) : kBlock;
#else
  const auto k = static_cast<std::uint32_t>(RunWithout(p, kBlock, '<', '&'));
  std::memcpy(out, p, kBlock);
  BlankControlBytes(out, kBlock);
  return k;
#endif
}

bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == ':' || c == '_';
}

bool EqualsNoCase(const unsigned char* bytes, std::size_t count, std::string_view lower) {
  if (count != lower.size()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (FoldAscii(static_cast<char>(bytes[i])) != lower[i]) return false;
  }
  return true;
}

}  // namespace

char HtmlMarkupReader::EntityByte(const char* name, std::size_t length) {
  if (length == 0 || length > kLongestEntityName) return ' ';
  const std::uint64_t key = EntityKey(std::string_view(name, length));
  const auto found =
      std::lower_bound(kEntitiesByKey.begin(), kEntitiesByKey.end(), key,
                       [](const KeyedEntity& e, std::uint64_t wanted) { return e.key < wanted; });
  return found != kEntitiesByKey.end() && found->key == key ? static_cast<char>(found->byte) : ' ';
}

char HtmlMarkupReader::CharacterReferenceByte(const unsigned char* digits, std::uint32_t count) {
  const bool hex = count > 0 && (digits[0] == 'x' || digits[0] == 'X');
  std::uint32_t i = hex ? 1 : 0;
  if (i == count) return ' ';
  std::uint32_t code = 0;
  for (; i < count; ++i) {
    const unsigned char c = digits[i];
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && FoldAscii(static_cast<char>(c)) >= 'a' &&
               FoldAscii(static_cast<char>(c)) <= 'f') {
      digit = static_cast<std::uint32_t>(FoldAscii(static_cast<char>(c)) - 'a' + 10);
    } else {
      return ' ';
    }
    code = code * (hex ? 16 : 10) + digit;
    if (code > 0xFFFF) return ' ';  // beyond the code page, as the Unicode reading has it
  }
  // The no-break space separates words, as in the Unicode reading of text.
  if (code < 0x20 || code == 0xA0) return ' ';
  const int byte = cp1252::FromUnicode(static_cast<char16_t>(code));
  return byte < 0 ? ' ' : static_cast<char>(byte);
}

void HtmlMarkupReader::Restart() {
  position_ = tagStart_ = descriptionFrom_ = descriptionTo_ = 0;
  blankAfterDescription_ = false;
  inTag_ = inComment_ = false;
  nextAmpersandKnown_ = false;
  rawTextEnd_ = nullptr;
}

bool HtmlMarkupReader::TagBreaksWords(const unsigned char* data, std::uint32_t close) {
  std::uint32_t at = tagStart_;
  const bool endTag = at < close && data[at] == '/';
  if (endTag) ++at;
  std::uint32_t end = at;
  while (end < close && IsNameByte(data[end])) ++end;
  const unsigned char* name = data + at;
  const std::size_t size = end - at;
  if (rules_.skipsScriptAndStyle && !endTag && data[close - 1] != '/') {
    if (EqualsNoCase(name, size, "script")) rawTextEnd_ = "script";
    if (EqualsNoCase(name, size, "style")) rawTextEnd_ = "style";
  }
  if (rules_.readsImageDescriptions && !endTag && EqualsNoCase(name, size, "img")) {
    NoteImageDescription(data, close);
  }
  if (!rules_.breaksOnlyAtBlockTags) return true;
  return std::none_of(
      std::begin(kInlineElements), std::end(kInlineElements),
      [&](std::string_view inline_name) { return EqualsNoCase(name, size, inline_name); });
}

void HtmlMarkupReader::NoteImageDescription(const unsigned char* data, std::uint32_t close) {
  for (std::uint32_t at = tagStart_; at + 4 < close; ++at) {
    // " alt", blanks, '=', blanks, a quote; the value runs to the same quote.
    if (!(data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r') ||
        !EqualsNoCase(data + at + 1, 3, "alt")) {
      continue;
    }
    std::uint32_t p = at + 4;
    while (p < close && (data[p] == ' ' || data[p] == '\t' || data[p] == '\n' || data[p] == '\r'))
      ++p;
    if (p == close || data[p] != '=') continue;
    ++p;
    while (p < close && (data[p] == ' ' || data[p] == '\t' || data[p] == '\n' || data[p] == '\r'))
      ++p;
    if (p == close || (data[p] != '"' && data[p] != '\'')) continue;
    const void* end = std::memchr(data + p + 1, data[p], close - p - 1);
    if (end == nullptr) return;
    descriptionFrom_ = p + 1;
    descriptionTo_ = static_cast<std::uint32_t>(static_cast<const unsigned char*>(end) - data);
    blankAfterDescription_ = descriptionFrom_ < descriptionTo_;
    return;
  }
}

std::uint32_t HtmlMarkupReader::SkipRawText(const unsigned char* data, std::uint32_t length,
                                            std::uint32_t from) {
  const std::string_view element(rawTextEnd_);
  rawTextEnd_ = nullptr;
  const std::uint32_t need = 2 + static_cast<std::uint32_t>(element.size());
  while (from < length) {
    const void* open = std::memchr(data + from, '<', length - from);
    if (open == nullptr) break;
    from = static_cast<std::uint32_t>(static_cast<const unsigned char*>(open) - data);
    if (length - from < need) break;
    if (data[from + 1] == '/' && EqualsNoCase(data + from + 2, element.size(), element)) {
      return from;
    }
    ++from;
  }
  return length;
}

std::int32_t HtmlMarkupReader::Read(const unsigned char* data, std::uint32_t length, char* out,
                                    std::int32_t maxBytes) {
  if (maxBytes <= 0) return 0;
  const bool inspectsTags = rules_.skipsScriptAndStyle || rules_.breaksOnlyAtBlockTags;
  const auto limit = static_cast<std::uint32_t>(maxBytes);
  // Held in locals while the loop runs: the stores through `out` could
  // otherwise alias the members and force them back to memory on every byte.
  std::uint32_t produced = 0;
  std::uint32_t at = position_;
  bool inTag = inTag_;
  // An image description noted at the page's last tag is still delivered.
  while (produced < limit &&
         (at < length || descriptionFrom_ < descriptionTo_ || blankAfterDescription_)) {
    if (descriptionFrom_ < descriptionTo_) {
      // An image description, as it stands in its attribute.
      const std::uint32_t n = std::min(descriptionTo_ - descriptionFrom_, limit - produced);
      std::memcpy(out + produced, data + descriptionFrom_, n);
      BlankControlBytes(out + produced, n);
      produced += n;
      descriptionFrom_ += n;
      continue;
    }
    if (blankAfterDescription_) {
      blankAfterDescription_ = false;
      out[produced++] = ' ';
      continue;
    }
    if (inTag) {
      // Nothing inside a tag is delivered: on to its next '>'.
      std::uint32_t k = kBlock;
      while (k == kBlock && length - at >= kBlock) {
        k = TagEndInBlock(data + at);
        at += k;
      }
      if (k == kBlock) {
        const void* close = std::memchr(data + at, '>', length - at);
        if (close == nullptr) {
          at = length;
          break;
        }
        at = static_cast<std::uint32_t>(static_cast<const unsigned char*>(close) - data);
      }
      if (!inComment_) {
        inTag = false;
        if (inspectsTags && TagBreaksWords(data, at) && rules_.breaksOnlyAtBlockTags) {
          out[produced++] = ' ';
        }
      } else if (at >= 2 && data[at - 1] == '-' && data[at - 2] == '-') {
        inTag = inComment_ = false;
      }
      ++at;
      if (rawTextEnd_ != nullptr) at = SkipRawText(data, length, at);
      continue;
    }
    // A run of text is copied whole, its control bytes blanked: it ends at
    // the next '<' or '&'. First a block at a time while both the page and
    // the room left hold a whole block.
    std::uint32_t k = kBlock;
    while (k == kBlock && length - at >= kBlock && limit - produced >= kBlock) {
      k = CopyTextBlock(data + at, out + produced);
      at += k;
      produced += k;
    }
    if (k == kBlock) {
      // Near the end of the page or of the room: the next '&' is found once
      // for all the runs before it, since it is rare next to '<'.
      if (!nextAmpersandKnown_ || nextAmpersand_ < at) {
        const void* amp = std::memchr(data + at, '&', length - at);
        nextAmpersand_ =
            amp != nullptr
                ? static_cast<std::uint32_t>(static_cast<const unsigned char*>(amp) - data)
                : length;
        nextAmpersandKnown_ = true;
      }
      const std::uint32_t room = std::min(length - at, limit - produced);
      const std::uint32_t span = std::min(room, nextAmpersand_ - at);
      const void* open = std::memchr(data + at, '<', span);
      k = open != nullptr
              ? static_cast<std::uint32_t>(static_cast<const unsigned char*>(open) - data) - at
              : span;
      std::memcpy(out + produced, data + at, k);
      BlankControlBytes(out + produced, k);
      produced += k;
      at += k;
      if (k == room) continue;
    }
    // At a '<' or an '&', with room for one more byte.
    if (data[at] == '<') {
      inTag = true;
      inComment_ =
          length - at > 3 && data[at + 1] == '!' && data[at + 2] == '-' && data[at + 3] == '-';
      tagStart_ = at + 1;
      // A tag's blank waits for its name where only some tags give one.
      if (inComment_ || !rules_.breaksOnlyAtBlockTags) out[produced++] = ' ';
      ++at;
    } else {
      at = ReadEntity(data, length, at, out + produced++);
    }
  }
  position_ = at;
  inTag_ = inTag;
  return static_cast<std::int32_t>(produced);
}

std::uint32_t HtmlMarkupReader::ReadEntity(const unsigned char* data, std::uint32_t length,
                                           std::uint32_t at, char* byte) const {
  // An entity when a ';' follows within the window; the '&' alone otherwise.
  const std::uint32_t window = std::min(length - 1 - at, kEntityWindow);
  const void* found = std::memchr(data + at + 1, ';', window);
  if (found == nullptr) {
    *byte = '&';
    return at + 1;
  }
  const auto semicolon =
      static_cast<std::uint32_t>(static_cast<const unsigned char*>(found) - data);
  if (rules_.decodesCharacterReferences && data[at + 1] == '#') {
    *byte = CharacterReferenceByte(data + at + 2, semicolon - at - 2);
  } else {
    *byte = EntityByte(reinterpret_cast<const char*>(data + at + 1), semicolon - at - 1);
  }
  return semicolon + 1;
}

}  // namespace quorvan
