/*
 * Next drives the reader. It first delivers the end of a pending self-closed element, then refuses
 * a UTF-16 byte-order mark, then dispatches: '<' goes to ReadMarkup, which handles instructions,
 * comments, CDATA, declarations and end and start tags, and anything else goes to ReadText. open_
 * is a stack of element names viewed in doc_; each end tag must match its top. Decode hands back
 * either a view straight into the document, when nothing needs changing, or a view into an owned
 * buffer. Fail records the error and sets done_, so every later Next repeats Error.
 */
#include "kits/common/XmlReader.h"

#include "base/Utf8.h"

namespace quorvan::kits {
namespace {

// Returned by the markup readers for markup that yields no event (comments,
// processing instructions): Next reads on.
constexpr auto kNoEvent = static_cast<XmlReader::Event>(-1);

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool EndsName(char c) {
  return IsSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'';
}

// The code point of a character reference body ("#123" or "#x7B"), or -1.
long ParseCharacterReference(std::string_view body) {
  // Only a lowercase 'x' marks hex. "#X41" is read as decimal digits "X41" and is refused.
  const bool hex = body.size() > 1 && body[1] == 'x';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  // References with more than 8 digits are refused outright.
  if (digits.empty() || digits.size() > 8) return -1;
  long code = 0;
  for (const char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return -1;
    code = code * (hex ? 16 : 10) + d;
  }
  // Only tab, LF, CR and 0x20..0x10FFFF outside the surrogates pass. "#65" gives 65, while "#x1"
  // and "#xD800" give -1.
  const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                       (code >= 0x20 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF));
  return allowed ? code : -1;
}

}  // namespace

XmlReader::XmlReader(std::string_view document, unsigned maxDepth)
    : doc_(document), maxDepth_(maxDepth) {
  // Starting at offset 3 skips a UTF-8 byte-order mark.
  if (doc_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

std::string_view XmlReader::Attribute(std::string_view name, std::string_view def) const {
  for (const XmlAttribute& a : attributes_) {
    // With repeated names, the first attribute in document order wins.
    if (a.name == name) return a.value;
  }
  return def;
}

XmlReader::Event XmlReader::Fail(KitError error) {
  error_ = error;
  done_ = true;
  return Event::Error;
}

XmlReader::Event XmlReader::Next() {
  // error_ tells the two final states apart, so repeated calls keep returning what the first final
  // call did.
  if (done_) return error_.failed() ? Event::Error : Event::End;
  attributes_.clear();
  // ReadStartTag pushed the self-closed element's name and set pendingEnd_; here it is popped as
  // if its end tag had been read.
  if (pendingEnd_) {
    pendingEnd_ = false;
    name_ = open_.back();
    open_.pop_back();
    rootClosed_ = open_.empty();
    return Event::EndElement;
  }
  // The check runs only while nothing has been consumed; a document whose UTF-8 mark was skipped
  // starts at 3.
  if (pos_ == 0 && doc_.size() >= 2 &&
      ((doc_[0] == '\xFE' && doc_[1] == '\xFF') || (doc_[0] == '\xFF' && doc_[1] == '\xFE'))) {
    return Fail(QUORVAN_KIT_FAIL(XmlEncoding));
  }
  for (;;) {
    if (pos_ >= doc_.size()) {
      // An empty or whitespace-only document never closes a root, so it too counts as truncated.
      if (!open_.empty() || !rootClosed_) return Fail(QUORVAN_KIT_FAIL(XmlTruncated));
      done_ = true;
      return Event::End;
    }
    if (doc_[pos_] == '<') {
      const Event event = ReadMarkup();
      if (event != kNoEvent) return event;
      continue;
    }
    if (open_.empty()) {  // outside the root element only white space may stand
      if (!IsSpace(doc_[pos_])) return Fail(QUORVAN_KIT_FAIL(XmlSyntax));
      ++pos_;
      continue;
    }
    return ReadText();
  }
}

XmlReader::Event XmlReader::SkipElement() {
  // The depth includes the element just started. For example, after <a> at depth 3, a nested
  // <b></b> goes to 4 and back to 3, and </a> brings it to 2, which ends the skip.
  const std::size_t depth = open_.size();
  for (;;) {
    const Event event = Next();
    if (event == Event::Error || event == Event::End) return event;
    if (event == Event::EndElement && open_.size() < depth) return event;
  }
}

bool XmlReader::SkipPast(std::string_view terminator) {
  // On failure pos_ is left unchanged.
  const std::size_t at = doc_.find(terminator, pos_);
  if (at == std::string_view::npos) return false;
  pos_ = at + terminator.size();
  return true;
}

XmlReader::Event XmlReader::ReadMarkup() {
  const std::string_view rest = doc_.substr(pos_);
  if (rest.starts_with("<?")) {
    pos_ += 2;
    // Processing instructions, the XML declaration included, yield no event.
    return SkipPast("?>") ? kNoEvent : Fail(QUORVAN_KIT_FAIL(XmlTruncated));
  }
  if (rest.starts_with("<!--")) {
    pos_ += 4;
    return SkipPast("-->") ? kNoEvent : Fail(QUORVAN_KIT_FAIL(XmlTruncated));
  }
  if (rest.starts_with("<![CDATA[")) {
    // CDATA outside the root element is a syntax error.
    if (open_.empty()) return Fail(QUORVAN_KIT_FAIL(XmlSyntax));
    const std::size_t start = pos_ + 9;
    pos_ = start;
    if (!SkipPast("]]>")) return Fail(QUORVAN_KIT_FAIL(XmlTruncated));
    // The text is a view of the document itself, without the closing "]]>".
    text_ = doc_.substr(start, pos_ - 3 - start);
    return Event::Text;
  }
  if (rest.starts_with("<!"))
    return Fail(QUORVAN_KIT_FAIL(XmlDoctype));  // DOCTYPE and declarations
  if (rest.starts_with("</")) return ReadEndTag();
  return ReadStartTag();
}

// The name runs to the first character EndsName accepts, or to the end of the document; it may be
// empty.
std::string_view XmlReader::ReadName() {
  const std::size_t start = pos_;
  while (pos_ < doc_.size() && !EndsName(doc_[pos_])) ++pos_;
  return doc_.substr(start, pos_ - start);
}

void XmlReader::SkipSpace() {
  while (pos_ < doc_.size() && IsSpace(doc_[pos_])) ++pos_;
}

XmlReader::Event XmlReader::ReadStartTag() {
  ++pos_;  // '<'
  const std::string_view name = ReadName();
  // rootClosed_ refuses a second root element.
  if (name.empty() || rootClosed_) return Fail(QUORVAN_KIT_FAIL(XmlSyntax));
  // The limit is checked before the push: with a depth limit of 256, a start tag met while 256
  // elements are open fails.
  if (open_.size() >= maxDepth_) return Fail(QUORVAN_KIT_FAIL(XmlDepth));
  std::vector<RawAttribute>& raw = rawAttributes_;
  raw.clear();
  for (;;) {
    SkipSpace();
    if (pos_ >= doc_.size()) return Fail(QUORVAN_KIT_FAIL(XmlTruncated));
    if (doc_[pos_] == '>') {
      ++pos_;
      break;
    }
    if (doc_[pos_] == '/') {
      // A '/' inside a tag must be followed by '>' at once.
      if (pos_ + 1 >= doc_.size()) return Fail(QUORVAN_KIT_FAIL(XmlTruncated));
      if (doc_[pos_ + 1] != '>') return Fail(QUORVAN_KIT_FAIL(XmlSyntax));
      pos_ += 2;
      pendingEnd_ = true;
      break;
    }
    const std::string_view attributeName = ReadName();
    if (attributeName.empty()) return Fail(QUORVAN_KIT_FAIL(XmlSyntax));
    SkipSpace();
    if (pos_ >= doc_.size()) return Fail(QUORVAN_KIT_FAIL(XmlTruncated));
    if (doc_[pos_] != '=') return Fail(QUORVAN_KIT_FAIL(XmlSyntax));
    ++pos_;
    SkipSpace();
    if (pos_ >= doc_.size()) return Fail(QUORVAN_KIT_FAIL(XmlTruncated));
    const char quote = doc_[pos_];
    if (quote != '"' && quote != '\'') return Fail(QUORVAN_KIT_FAIL(XmlSyntax));
    // The value runs to the next quote of the same kind, so the other kind may appear inside it.
    const std::size_t close = doc_.find(quote, pos_ + 1);
    if (close == std::string_view::npos) return Fail(QUORVAN_KIT_FAIL(XmlTruncated));
    const std::string_view value = doc_.substr(pos_ + 1, close - pos_ - 1);
    // A raw '<' is refused inside attribute values.
    if (value.find('<') != std::string_view::npos) return Fail(QUORVAN_KIT_FAIL(XmlSyntax));
    raw.push_back({attributeName, value});
    pos_ = close + 1;
  }
  // Buffers are sized once, before any view into them is taken.
  if (attributeBuffers_.size() < raw.size()) attributeBuffers_.resize(raw.size());
  // Attribute i decodes into buffer i, so views already handed out for earlier attributes are not
  // disturbed. The buffers persist across tags and reuse their storage.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::string_view value;
    // Decode has already called Fail and stored the error.
    if (!Decode(raw[i].value, true, attributeBuffers_[i], value)) return Event::Error;
    attributes_.push_back({raw[i].name, value});
  }
  // The name is a view into doc_, so it stays valid while later events are read.
  open_.push_back(name);
  name_ = name;
  return Event::StartElement;
}

XmlReader::Event XmlReader::ReadEndTag() {
  pos_ += 2;  // "</"
  const std::string_view name = ReadName();
  SkipSpace();
  if (pos_ >= doc_.size()) return Fail(QUORVAN_KIT_FAIL(XmlTruncated));
  // The end tag must name the innermost open element. A tag at the top level fails because nothing
  // is open.
  if (doc_[pos_] != '>' || open_.empty() || open_.back() != name) {
    return Fail(QUORVAN_KIT_FAIL(XmlSyntax));
  }
  ++pos_;
  open_.pop_back();
  rootClosed_ = open_.empty();
  name_ = name;
  return Event::EndElement;
}

XmlReader::Event XmlReader::ReadText() {
  // Text runs to the next '<', or to the end of the document.
  std::size_t end = doc_.find('<', pos_);
  if (end == std::string_view::npos) end = doc_.size();
  const std::string_view raw = doc_.substr(pos_, end - pos_);
  pos_ = end;
  if (!Decode(raw, false, textBuffer_, text_)) return Event::Error;
  return Event::Text;
}

bool XmlReader::Decode(std::string_view raw, bool attribute, std::string& out,
                       std::string_view& view) {
  // With no '&' and, for attributes, no tab, CR or LF, the raw view is returned without copying.
  const bool plain = raw.find('&') == std::string_view::npos &&
                     (!attribute || raw.find_first_of("\t\r\n") == std::string_view::npos);
  if (plain) {
    view = raw;
    return true;
  }
  out.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != '&') {
      // In attribute values each tab, CR or LF becomes a blank.
      out += (attribute && IsSpace(c)) ? ' ' : c;
      continue;
    }
    // A reference runs to the next ';'. Without one, the reference is refused.
    const std::size_t semicolon = raw.find(';', i + 1);
    if (semicolon == std::string_view::npos) {
      Fail(QUORVAN_KIT_FAIL(XmlReference));
      return false;
    }
    const std::string_view body = raw.substr(i + 1, semicolon - i - 1);
    if (body == "lt")
      out += '<';
    else if (body == "gt")
      out += '>';
    else if (body == "amp")
      out += '&';
    else if (body == "apos")
      out += '\'';
    else if (body == "quot")
      out += '"';
    else if (!body.empty() && body[0] == '#') {
      const long code = ParseCharacterReference(body);
      if (code < 0) {
        Fail(QUORVAN_KIT_FAIL(XmlReference));
        return false;
      }
      // The code point is appended as its UTF-8 bytes.
      AppendUtf8(out, static_cast<char32_t>(code));
    } else {
      Fail(QUORVAN_KIT_FAIL(XmlReference));
      return false;
    }
    // Scanning resumes after the ';'.
    i = semicolon;
  }
  // The view points into out, which is textBuffer_ or one of the attribute buffers, so it is
  // replaced by the next decode into that buffer.
  view = out;
  return true;
}

}  // namespace quorvan::kits
