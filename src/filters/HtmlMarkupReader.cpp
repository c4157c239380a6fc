#include "filters/HtmlMarkupReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/Ascii.h"
#include "base/ByteRuns.h"
#include "base/Windows1252.h"

namespace quorvan {

namespace {

struct Entity {
  std::string_view name;  // its length is known without a walk, so most names are ruled out by it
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
  const std::string_view wanted(name, length);
  for (const Entity& e : kEntities) {
    if (e.name == wanted) return static_cast<char>(e.byte);
  }
  return ' ';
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

void HtmlMarkupReader::SkipRawText(const unsigned char* data, std::uint32_t length) {
  const std::string_view element(rawTextEnd_);
  rawTextEnd_ = nullptr;
  for (std::uint32_t at = position_; at + 2 + element.size() <= length; ++at) {
    if (data[at] == '<' && data[at + 1] == '/' &&
        EqualsNoCase(data + at + 2, element.size(), element)) {
      position_ = at;
      return;
    }
  }
  position_ = length;
}

std::int32_t HtmlMarkupReader::Read(const unsigned char* data, std::uint32_t length, char* out,
                                    std::int32_t maxBytes) {
  if (maxBytes <= 0) return 0;
  const bool inspectsTags = rules_.skipsScriptAndStyle || rules_.breaksOnlyAtBlockTags;
  std::int32_t produced = 0;
  while (produced < maxBytes && position_ < length) {
    if (descriptionFrom_ < descriptionTo_) {
      // An image description, as it stands in its attribute.
      const unsigned char c = data[descriptionFrom_++];
      out[produced++] = c < 0x20 ? ' ' : static_cast<char>(c);
      continue;
    }
    if (blankAfterDescription_) {
      blankAfterDescription_ = false;
      out[produced++] = ' ';
      continue;
    }
    if (inTag_) {
      // Nothing inside a tag is delivered: on to its next '>'.
      const void* close = std::memchr(data + position_, '>', length - position_);
      if (close == nullptr) {
        position_ = length;
        break;
      }
      position_ = static_cast<std::uint32_t>(static_cast<const unsigned char*>(close) - data);
      if (!inComment_) {
        inTag_ = false;
        if (inspectsTags && TagBreaksWords(data, position_) && rules_.breaksOnlyAtBlockTags) {
          out[produced++] = ' ';
        }
      } else if (position_ >= 2 && data[position_ - 1] == '-' && data[position_ - 2] == '-') {
        inTag_ = inComment_ = false;
      }
      ++position_;
      if (rawTextEnd_ != nullptr) SkipRawText(data, length);
      continue;
    }
    // A run of plain text is copied whole.
    const std::uint32_t room = std::min<std::uint32_t>(
        length - position_, static_cast<std::uint32_t>(maxBytes - produced));
    // It ends at the bytes not delivered as they are: '<', '&' and the
    // control bytes.
    const auto k =
        static_cast<std::uint32_t>(RunWithoutControlOr(data + position_, room, '<', '&'));
    std::memcpy(out + produced, data + position_, k);
    produced += static_cast<std::int32_t>(k);
    position_ += k;
    if (k == room) continue;
    const unsigned char c = data[position_];
    if (c == '<') {
      inTag_ = true;
      inComment_ = length - position_ > 3 && data[position_ + 1] == '!' &&
                   data[position_ + 2] == '-' && data[position_ + 3] == '-';
      tagStart_ = position_ + 1;
      // A tag's blank waits for its name where only some tags give one.
      if (inComment_ || !rules_.breaksOnlyAtBlockTags) out[produced++] = ' ';
    } else if (c < 0x20) {
      out[produced++] = ' ';
    } else {  // '&'
      std::uint32_t last =
          length - 1 - position_ < kEntityWindow ? length - 1 : position_ + kEntityWindow;
      std::uint32_t semicolon = position_ + 1;
      while (semicolon <= last && data[semicolon] != ';') ++semicolon;
      if (semicolon > last) {
        out[produced++] = '&';
      } else if (rules_.decodesCharacterReferences && data[position_ + 1] == '#') {
        out[produced++] = CharacterReferenceByte(data + position_ + 2, semicolon - position_ - 2);
        position_ = semicolon;
      } else {
        out[produced++] = EntityByte(reinterpret_cast<const char*>(data + position_ + 1),
                                     semicolon - position_ - 1);
        position_ = semicolon;
      }
    }
    ++position_;
  }
  return produced;
}

}  // namespace quorvan
