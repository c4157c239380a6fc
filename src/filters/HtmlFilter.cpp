#include "filters/HtmlFilter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "base/Ascii.h"
#include "base/ByteRuns.h"
#include "base/TextDecoder.h"
#include "filters/TextModeReader.h"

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

// A page declares its charset within its first 1024 bytes, or not at all.
constexpr std::size_t kCharsetWindow = 1024;

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The label after "charset" at `at` in a lower-case tag: "charset", blanks,
// '=', blanks, an optional quote, then the name. Empty when no '=' follows.
std::string_view CharsetLabelAt(std::string_view tag, std::size_t at) {
  at += std::string_view("charset").size();
  while (at < tag.size() && IsHtmlSpace(tag[at])) ++at;
  if (at == tag.size() || tag[at] != '=') return {};
  ++at;
  while (at < tag.size() && IsHtmlSpace(tag[at])) ++at;
  if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) ++at;
  std::size_t end = at;
  while (end < tag.size() && !IsHtmlSpace(tag[end]) &&
         std::string_view("\"';>/").find(tag[end]) == std::string_view::npos) {
    ++end;
  }
  return tag.substr(at, end - at);
}

}  // namespace

char HtmlFilter::EntityByte(const char* name, std::size_t length) {
  const std::string_view wanted(name, length);
  for (const Entity& e : kEntities) {
    if (e.name == wanted) return static_cast<char>(e.byte);
  }
  return ' ';
}

std::string HtmlFilter::DeclaredCharset(std::string_view head) {
  std::string page(head.substr(0, kCharsetWindow));
  for (char& c : page) c = FoldAscii(c);
  const std::string_view text(page);
  for (std::size_t meta = text.find("<meta"); meta != std::string_view::npos;
       meta = text.find("<meta", meta + 1)) {
    const std::string_view tag = text.substr(meta, text.find('>', meta) - meta);
    for (std::size_t at = tag.find("charset"); at != std::string_view::npos;
         at = tag.find("charset", at + 1)) {
      const std::string_view label = CharsetLabelAt(tag, at);
      if (!label.empty()) return std::string(label);
    }
  }
  return "";
}

bool HtmlFilter::DecodesPage(std::string_view head) {
  if (TextDecoder::EncodingOfMark(reinterpret_cast<const unsigned char*>(head.data()),
                                  head.size()) != TextDecoder::Encoding::kUndecided) {
    return true;
  }
  const std::string label = DeclaredCharset(head);
  // A page that names any other encoding is not in UTF-8: its bytes are kept,
  // as the catalog took them before Unicode text was read.
  return label.empty() || label.rfind("utf-8", 0) == 0 || label.rfind("utf8", 0) == 0 ||
         label.rfind("utf-16", 0) == 0 || label.find("unicode") != std::string::npos;
}

HtmlFilter::HtmlFilter() : decodesUnicode_(ReadsUnicodeText()) {}

std::int32_t HtmlFilter::Open(const char* path, std::uint32_t, std::uint32_t sizeLow) {
  length_ = position_ = 0;
  inTag_ = inComment_ = false;
  // A document removed or locked since it was listed is skipped rather than
  // counted as an indexed document without words.
  SetReadProblem({});
  TextModeReader reader;
  if (!reader.Open(path)) {
    SetOpenFailure(OpenFailure::Unreadable);
    SetReadProblem("HTML reader: the file cannot be opened");
    return 1;
  }
  if (decodesUnicode_) {
    char head[kCharsetWindow];
    const std::size_t got = reader.PeekRaw(reinterpret_cast<unsigned char*>(head), sizeof head);
    reader.DecodeUnicode(DecodesPage(std::string_view(head, got)));
  }
  if (sizeLow >= capacity_) {  // room for sizeLow bytes and a spare one
    buffer_.reset();
    capacity_ = 0;
    std::uint64_t wanted = std::uint64_t{sizeLow} + 1;
    buffer_.reset(new (std::nothrow) char[wanted]);
    if (!buffer_) {
      SetOpenFailure(OpenFailure::Unreadable);
      SetReadProblem("HTML reader: no memory for the whole document");
      return 1;
    }
    capacity_ = wanted;
  }
  std::uint32_t got = 0;
  while (got < sizeLow) {
    std::size_t n = reader.Read(buffer_.get() + got, sizeLow - got);
    if (n == 0) break;
    got += static_cast<std::uint32_t>(n);
  }
  length_ = got;
  return 0;
}

std::int32_t HtmlFilter::Read(char* out, std::int32_t maxBytes) {
  if (maxBytes <= 0) return 0;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(buffer_.get());
  std::int32_t produced = 0;
  while (produced < maxBytes && position_ < length_) {
    if (inTag_) {
      // Nothing inside a tag is delivered: on to its next '>'.
      const void* close = std::memchr(data + position_, '>', length_ - position_);
      if (close == nullptr) {
        position_ = length_;
        break;
      }
      position_ = static_cast<std::uint32_t>(static_cast<const unsigned char*>(close) - data);
      if (!inComment_) {
        inTag_ = false;
      } else if (position_ >= 2 && data[position_ - 1] == '-' && data[position_ - 2] == '-') {
        inTag_ = inComment_ = false;
      }
      ++position_;
      continue;
    }
    // A run of plain text is copied whole.
    const std::uint32_t room = std::min<std::uint32_t>(
        length_ - position_, static_cast<std::uint32_t>(maxBytes - produced));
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
      inComment_ = length_ - position_ > 3 && data[position_ + 1] == '!' &&
                   data[position_ + 2] == '-' && data[position_ + 3] == '-';
      out[produced++] = ' ';
    } else if (c < 0x20) {
      out[produced++] = ' ';
    } else {  // '&'
      std::uint32_t last =
          length_ - 1 - position_ < kEntityWindow ? length_ - 1 : position_ + kEntityWindow;
      std::uint32_t semicolon = position_ + 1;
      while (semicolon <= last && data[semicolon] != ';') ++semicolon;
      if (semicolon <= last) {
        out[produced++] = EntityByte(reinterpret_cast<const char*>(data + position_ + 1),
                                     semicolon - position_ - 1);
        position_ = semicolon;
      } else {
        out[produced++] = '&';
      }
    }
    ++position_;
  }
  return produced;
}

}  // namespace quorvan
