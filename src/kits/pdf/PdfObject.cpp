/*
 * Turns PDF syntax into PdfObject values, and adds dictionary lookup, the object factories and a
 * bounded integer read. ParseObject resets the depth flag and hands off to ParseAt, which skips
 * white space and comments and branches on the first byte. That byte leads to strings, names,
 * arrays or dictionaries; otherwise a regular token is read as a number, boolean, null or keyword.
 * Damage is mostly tolerated: stray bytes are skipped, stray delimiters come back as keywords, and
 * unclosed containers end where the data does. Running past the depth limit sets depthExceeded_,
 * which each nesting level checks so the failure reaches the top.
 */
#include "kits/pdf/PdfObject.h"

#include <cmath>
#include <cstdlib>

namespace quorvan::kits::pdf {

namespace {

// Gives the value of one hex digit in either case, or -1, which lets callers skip or keep non-hex
// bytes.
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number token ("12", "-3.5", ".5", "+4."); false when the token is not one.
bool ParseNumber(std::string_view token, double& value, bool& isInteger) {
  if (token.empty()) return false;
  std::size_t i = 0;
  bool negative = false;
  // Producers sometimes write several signs ("--5"); the last one counts.
  while (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  double whole = 0;
  bool digits = false;
  while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
    whole = whole * 10 + (token[i++] - '0');
    digits = true;
  }
  // A token is an integer exactly when it has no '.', so '+4.' is the real 4 and '.5' the real
  // 0.5.
  isInteger = true;
  if (i < token.size() && token[i] == '.') {
    isInteger = false;
    ++i;
    // Fraction digits add with falling weights: '3.25' accumulates 3 + 0.2 + 0.05.
    double scale = 0.1;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
      whole += (token[i++] - '0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  // Signs alone or a bare '.' have no digits and fail. An exponent such as '1e3' leaves i short of
  // the end, so the token fails here and becomes a keyword.
  if (!digits || i != token.size()) return false;
  value = negative ? -whole : whole;
  return true;
}

}  // namespace

// The search runs from the newest entry, so when a key was Set twice the last value wins.
const PdfObject* PdfDict::Find(std::string_view key) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

// Appends without removing an earlier entry for the same key; Find's reverse search hides the
// older one.
void PdfDict::Set(std::string key, PdfObject value) {
  entries_.emplace_back(std::move(key), std::move(value));
}

PdfObject PdfObject::MakeNumber(double value, bool isInteger) {
  PdfObject o;
  o.type = PdfType::Number;
  o.number = value;
  o.integer = isInteger;
  return o;
}

PdfObject PdfObject::MakeName(std::string name) {
  PdfObject o;
  o.type = PdfType::Name;
  o.text = std::move(name);
  return o;
}

PdfObject PdfObject::MakeRef(std::uint32_t number, std::uint32_t generation) {
  PdfObject o;
  o.type = PdfType::Ref;
  o.refNumber = number;
  o.refGeneration = generation;
  return o;
}

PdfObject PdfObject::MakeDict(PdfDict dict) {
  PdfObject o;
  o.type = PdfType::Dict;
  // The dictionary is held through a shared_ptr, so copies of this object share one PdfDict.
  o.dict = std::make_shared<PdfDict>(std::move(dict));
  return o;
}

std::int64_t IntegerOf(const PdfObject* object, std::int64_t fallback, std::int64_t lo,
                       std::int64_t hi) {
  if (object == nullptr || object->type != PdfType::Number || !std::isfinite(object->number))
    return fallback;
  const double v = std::trunc(object->number);
  // Beyond 2^62 the bounds themselves round; no PDF count or offset gets there.
  if (v < static_cast<double>(lo) || v > static_cast<double>(hi) || std::fabs(v) > 4.0e18)
    return fallback;
  return static_cast<std::int64_t>(v);
}

// A comment runs to the end of its line and counts as white space; the line-end byte is skipped on
// the next pass of the loop.
void PdfParser::SkipWhiteSpace() {
  while (pos_ < data_.size()) {
    const auto c = static_cast<unsigned char>(data_[pos_]);
    if (IsWhiteSpace(c)) {
      ++pos_;
    } else if (c == '%') {
      while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
    } else {
      break;
    }
  }
}

// Stops at the first white-space or delimiter byte without consuming it, and returns an empty view
// when pos_ already sits on one. The view points into data_.
std::string_view PdfParser::ReadRegular() {
  const std::size_t start = pos_;
  while (pos_ < data_.size()) {
    const auto c = static_cast<unsigned char>(data_[pos_]);
    if (IsWhiteSpace(c) || IsDelimiter(c)) break;
    ++pos_;
  }
  return data_.substr(start, pos_ - start);
}

void PdfParser::ReadLiteralString(std::string& out) {
  // pos_ is just past '('.
  int nesting = 1;
  // Unescaped parentheses must balance. Each '(' and each ')' short of the final one is kept in
  // the text, and a string without its closing ')' runs to the end of the data.
  while (pos_ < data_.size()) {
    char c = data_[pos_++];
    if (c == '(') {
      ++nesting;
    } else if (c == ')') {
      if (--nesting == 0) return;
    } else if (c == '\\') {
      // A backslash at the very end of the data ends the string.
      if (pos_ >= data_.size()) return;
      c = data_[pos_++];
      switch (c) {
        case 'n': out += '\n'; continue;
        case 'r': out += '\r'; continue;
        case 't': out += '\t'; continue;
        case 'b': out += '\b'; continue;
        case 'f': out += '\f'; continue;
        // A backslash before an end of line drops both, joining the two lines.
        case '\r':  // a line continuation
          if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
          continue;
        case '\n': continue;
        default: break;
      }
      // Up to three octal digits are read, and the value wraps to a byte: \101 gives 'A' and \400
      // gives 0.
      if (c >= '0' && c <= '7') {
        int value = c - '0';
        for (int k = 0; k < 2 && pos_ < data_.size() && data_[pos_] >= '0' && data_[pos_] <= '7';
             ++k) {
          value = value * 8 + (data_[pos_++] - '0');
        }
        out += static_cast<char>(value & 0xFF);
        continue;
      }
      out += c;  // \( \) \\ and unknown escapes stand for the character
      continue;
    } else if (c == '\r') {
      // An end of line inside a string reads as a single LF.
      if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
      c = '\n';
    }
    out += c;
  }
}

void PdfParser::ReadHexString(std::string& out) {
  // pos_ is just past '<'.
  int high = -1;
  // White space and other non-hex bytes are skipped, and a string without '>' runs to the end of
  // the data.
  while (pos_ < data_.size()) {
    const auto c = static_cast<unsigned char>(data_[pos_++]);
    if (c == '>') break;
    const int v = HexValue(c);
    if (v < 0) continue;  // white space, or damage: skipped
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  // For example, <4A6> gives the bytes 0x4A and 0x60.
  if (high >= 0) out += static_cast<char>(high * 16);  // an odd final digit is followed by 0
}

void PdfParser::ReadName(std::string& out) {
  // pos_ is just past '/'.
  const std::string_view raw = ReadRegular();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A '#' escape needs two hex digits after it: '#20' gives a space, while '#zz' or a '#' too
    // near the end stays as written.
    if (raw[i] == '#' && i + 2 < raw.size()) {
      const int h = HexValue(static_cast<unsigned char>(raw[i + 1]));
      const int l = HexValue(static_cast<unsigned char>(raw[i + 2]));
      if (h >= 0 && l >= 0) {
        out += static_cast<char>(h * 16 + l);
        i += 2;
        continue;
      }
    }
    out += raw[i];
  }
}

// Only a non-negative integer that fits in 32 bits can be an object number.
bool PdfParser::TryReference(const PdfObject& first, PdfObject& out) {
  // After an unsigned integer: "G R" makes it a reference.
  if (!first.integer || first.number < 0 || first.number > 0xFFFFFFFFu) return false;
  // Any mismatch rewinds to saved. So '12 0 obj' or '12 5' leaves 12 as a plain number with the
  // following tokens unread, while '12 0 R' becomes a reference to object 12, generation 0.
  const std::size_t saved = pos_;
  SkipWhiteSpace();
  const std::string_view second = ReadRegular();
  double generation = 0;
  bool isInteger = false;
  if (!ParseNumber(second, generation, isInteger) || !isInteger || generation < 0 ||
      generation > 65535) {
    pos_ = saved;
    return false;
  }
  SkipWhiteSpace();
  const std::string_view r = ReadRegular();
  if (r != "R") {
    pos_ = saved;
    return false;
  }
  out = PdfObject::MakeRef(static_cast<std::uint32_t>(first.number),
                           static_cast<std::uint32_t>(generation));
  return true;
}

bool PdfParser::ParseObject(PdfObject& out, int maxDepth, bool allowRefs) {
  // The flag is reset once per top-level parse so that an earlier overflow does not fail this one.
  depthExceeded_ = false;
  return ParseAt(out, maxDepth, allowRefs);
}

// out is reset first, so on failure it holds a default object.
bool PdfParser::ParseAt(PdfObject& out, int depthLeft, bool allowRefs) {
  out = PdfObject();
  SkipWhiteSpace();
  if (pos_ >= data_.size()) return false;
  const auto c = static_cast<unsigned char>(data_[pos_]);
  switch (c) {
    case '(':
      ++pos_;
      out.type = PdfType::String;
      ReadLiteralString(out.text);
      return true;
    case '<':
      if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '<') {
        // Each dictionary or array level costs one unit of depth. At zero the flag is set, and
        // every enclosing level then returns false instead of skipping the failure as damage.
        if (depthLeft <= 0) {
          depthExceeded_ = true;
          return false;
        }
        pos_ += 2;
        auto dict = std::make_shared<PdfDict>();
        for (;;) {
          SkipWhiteSpace();
          if (pos_ >= data_.size()) return false;
          if (data_[pos_] == '>') {
            // A lone '>' also closes the dictionary.
            pos_ += (pos_ + 1 < data_.size() && data_[pos_ + 1] == '>') ? 2 : 1;
            break;
          }
          if (data_[pos_] != '/') {
            // Damage inside a dictionary: skip one object (or a stray byte) and go on.
            PdfObject junk;
            const std::size_t before = pos_;
            // When a failed parse consumed nothing, one byte is skipped so the loop always
            // advances.
            if (!ParseAt(junk, depthLeft - 1, allowRefs)) {
              if (depthExceeded_) return false;
              if (pos_ == before) ++pos_;
            }
            // A stream or endobj keyword here means the closing '>>' is missing; pos_ is put back
            // so the caller reads that keyword itself.
            if (junk.IsKeyword("stream") || junk.IsKeyword("endobj")) {
              pos_ = before;
              break;
            }
            continue;
          }
          ++pos_;
          std::string key;
          ReadName(key);
          PdfObject value;
          const std::size_t before = pos_;
          // A value that fails to parse, other than by depth overflow, ends the dictionary with
          // the entries read so far.
          if (!ParseAt(value, depthLeft - 1, allowRefs)) {
            if (depthExceeded_) return false;
            break;
          }
          if (value.IsKeyword("endobj") || value.IsKeyword("stream")) {
            pos_ = before;  // a value is missing: the dictionary ends here
            break;
          }
          dict->Set(std::move(key), std::move(value));
        }
        out.type = PdfType::Dict;
        out.dict = std::move(dict);
        return true;
      }
      ++pos_;
      out.type = PdfType::String;
      ReadHexString(out.text);
      return true;
    case '[': {
      if (depthLeft <= 0) {
        depthExceeded_ = true;
        return false;
      }
      ++pos_;
      auto array = std::make_shared<PdfArray>();
      for (;;) {
        SkipWhiteSpace();
        // At the end of the data the array ends with the items read so far, even without its ']'.
        if (pos_ >= data_.size()) break;
        if (data_[pos_] == ']') {
          ++pos_;
          break;
        }
        PdfObject item;
        const std::size_t before = pos_;
        if (!ParseAt(item, depthLeft - 1, allowRefs)) {
          if (depthExceeded_) return false;
          if (pos_ == before) ++pos_;
          continue;
        }
        // An endobj keyword ends an unclosed array and is left in place for the caller to read.
        if (item.IsKeyword("endobj")) {
          pos_ = before;
          break;
        }
        array->push_back(std::move(item));
      }
      out.type = PdfType::Array;
      out.array = std::move(array);
      return true;
    }
    case '/':
      ++pos_;
      out.type = PdfType::Name;
      ReadName(out.text);
      return true;
    case ')':
    case '>':
    case ']':
    case '{':
    case '}':
      // A stray delimiter: a keyword of its own, which callers skip.
      ++pos_;
      out.type = PdfType::Keyword;
      out.text = std::string(1, static_cast<char>(c));
      return true;
    default: break;
  }
  const std::string_view token = ReadRegular();
  if (token.empty()) {
    ++pos_;  // cannot happen for a regular byte; kept as a guard against looping
    return false;
  }
  double value = 0;
  bool isInteger = false;
  if (ParseNumber(token, value, isInteger)) {
    out = PdfObject::MakeNumber(value, isInteger);
    // Only with allowRefs may two more tokens be consumed to form 'N G R'.
    if (allowRefs) {
      PdfObject ref;
      if (TryReference(out, ref)) out = ref;
    }
    return true;
  }
  if (token == "true" || token == "false") {
    out.type = PdfType::Bool;
    out.boolean = token == "true";
    return true;
  }
  // null keeps the default object set on entry.
  if (token == "null") return true;
  // Any other token, such as obj, stream or R, comes back as a keyword for the caller to
  // interpret.
  out.type = PdfType::Keyword;
  out.text = std::string(token);
  return true;
}

}  // namespace quorvan::kits::pdf
