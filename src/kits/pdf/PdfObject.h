#pragma once
// The objects of a PDF file and the parser that reads them from bytes: null,
// booleans, numbers, strings (literal with their escapes, hexadecimal), names
// (with #xx escapes resolved), arrays, dictionaries, indirect references and
// the bare keywords of content streams (operators) and of the file structure
// (obj, stream, R). Arrays and dictionaries are shared, so copying an object
// is cheap. The parser borrows the bytes; it never reads past their end and
// fails (returns false) at a nesting deeper than it was given.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvan::kits::pdf {

enum class PdfType : std::uint8_t {
  Null,
  Bool,
  Number,
  String,
  Name,
  Array,
  Dict,
  Ref,
  Keyword,
  Stream
};

struct PdfObject;
using PdfArray = std::vector<PdfObject>;

class PdfDict {
 public:
  // The value of key, or nullptr; the last entry wins when a key repeats.
  const PdfObject* Find(std::string_view key) const;
  void Set(std::string key, PdfObject value);
  const std::vector<std::pair<std::string, PdfObject>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, PdfObject>> entries_;
};

struct PdfObject {
  PdfType type = PdfType::Null;
  bool boolean = false;
  bool integer = false;  // a Number written without a fraction
  double number = 0;
  std::string text;  // String bytes, Name (without '/'), Keyword
  std::shared_ptr<PdfArray> array;
  std::shared_ptr<PdfDict> dict;  // Dict, and a Stream's dictionary
  std::uint32_t refNumber = 0;
  std::uint32_t refGeneration = 0;
  // A Stream's raw bytes: where they start in the bytes the object came from.
  std::uint64_t streamStart = 0;

  bool Is(PdfType t) const { return type == t; }
  bool IsName(std::string_view name) const { return type == PdfType::Name && text == name; }
  bool IsKeyword(std::string_view word) const { return type == PdfType::Keyword && text == word; }
  const PdfDict* Dict() const {
    return (type == PdfType::Dict || type == PdfType::Stream) ? dict.get() : nullptr;
  }
  const PdfArray* Array() const { return type == PdfType::Array ? array.get() : nullptr; }

  static PdfObject MakeNumber(double value, bool isInteger);
  static PdfObject MakeName(std::string name);
  static PdfObject MakeRef(std::uint32_t number, std::uint32_t generation);
  static PdfObject MakeDict(PdfDict dict);
};

// Reads tokens and objects from bytes. Tokens are separated as PDF separates
// them: white space, comments and the delimiters ()<>[]{}/%.
class PdfParser {
 public:
  PdfParser(std::string_view data, std::size_t position) : data_(data), pos_(position) {}

  // One object at the current position. References ("N G R") are read when
  // allowRefs is set. False at the end of the data, on an unbalanced
  // delimiter or when arrays and dictionaries nest deeper than maxDepth
  // (depthExceeded() then says so).
  bool ParseObject(PdfObject& out, int maxDepth, bool allowRefs = true);

  void SkipWhiteSpace();
  std::size_t Position() const { return pos_; }
  void SetPosition(std::size_t position) { pos_ = position; }
  bool AtEnd() {
    SkipWhiteSpace();
    return pos_ >= data_.size();
  }
  bool depthExceeded() const { return depthExceeded_; }
  std::string_view Data() const { return data_; }

  static bool IsWhiteSpace(unsigned char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
  }
  static bool IsDelimiter(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
  }

 private:
  bool ParseAt(PdfObject& out, int depthLeft, bool allowRefs);
  void ReadLiteralString(std::string& out);
  void ReadHexString(std::string& out);
  void ReadName(std::string& out);
  std::string_view ReadRegular();
  bool TryReference(const PdfObject& first, PdfObject& out);

  std::string_view data_;
  std::size_t pos_;
  bool depthExceeded_ = false;
};

// The number of an object as an integer (truncated), or fallback when it is
// not a number or lies outside [lo, hi].
std::int64_t IntegerOf(const PdfObject* object, std::int64_t fallback, std::int64_t lo = INT32_MIN,
                       std::int64_t hi = INT32_MAX);

}  // namespace quorvan::kits::pdf
