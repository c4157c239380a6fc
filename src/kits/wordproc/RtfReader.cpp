#include "kits/wordproc/RtfReader.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "kits/common/CodePages.h"

namespace quorvan::kits {
namespace {

// What a recognised control word does; any word not in kWords is ignored apart from counting as
// one fallback character.
enum class Action {
  SkipDestination,
  Paragraph,
  Line,
  Tab,
  Cell,
  Row,
  Char,         // emits the entry's code point
  Unicode,      // \uN
  UnicodeSkip,  // \ucN
  CodePage,     // \ansicpg N
  FixedPage,    // \ansi, \mac, \pc, \pca: the entry's code point is the page
  Binary,       // \binN
  Apart,        // \footnote: a destination whose text ends the words around it
};

// value holds the code point for Char entries and the code page number for FixedPage entries; the
// other actions do not use it.
struct Word {
  std::string_view name;
  Action action;
  char32_t value = 0;
};

// Sorted by name for binary search.
constexpr Word kWords[] = {
    {"aftncn", Action::SkipDestination},
    {"aftnsep", Action::SkipDestination},
    {"aftnsepc", Action::SkipDestination},
    {"ansi", Action::FixedPage, 1252},
    {"ansicpg", Action::CodePage},
    {"bin", Action::Binary},
    {"bkmkend", Action::SkipDestination},
    {"bkmkstart", Action::SkipDestination},
    {"bullet", Action::Char, 0x2022},
    {"cell", Action::Cell},
    {"colortbl", Action::SkipDestination},
    {"datastore", Action::SkipDestination},
    {"emdash", Action::Char, 0x2014},
    {"emspace", Action::Char, ' '},
    {"endash", Action::Char, 0x2013},
    {"enspace", Action::Char, ' '},
    {"fldinst", Action::SkipDestination},
    {"fonttbl", Action::SkipDestination},
    {"footnote", Action::Apart},
    {"ftncn", Action::SkipDestination},
    {"ftnsep", Action::SkipDestination},
    {"ftnsepc", Action::SkipDestination},
    {"generator", Action::SkipDestination},
    {"info", Action::SkipDestination},
    {"latentstyles", Action::SkipDestination},
    {"ldblquote", Action::Char, 0x201C},
    {"line", Action::Line},
    {"listoverridetable", Action::SkipDestination},
    {"listtable", Action::SkipDestination},
    {"listtext", Action::SkipDestination},
    {"lquote", Action::Char, 0x2018},
    {"mac", Action::FixedPage, 10000},
    {"nestcell", Action::Cell},
    {"nestrow", Action::Row},
    {"nonshppict", Action::SkipDestination},
    {"objdata", Action::SkipDestination},
    {"page", Action::Paragraph},
    {"par", Action::Paragraph},
    {"pc", Action::FixedPage, 437},
    {"pca", Action::FixedPage, 850},
    {"pgdsctbl", Action::SkipDestination},
    {"pict", Action::SkipDestination},
    {"pn", Action::SkipDestination},
    {"pntext", Action::SkipDestination},
    {"qmspace", Action::Char, ' '},
    {"rdblquote", Action::Char, 0x201D},
    {"revtbl", Action::SkipDestination},
    {"row", Action::Row},
    {"rquote", Action::Char, 0x2019},
    {"rsidtbl", Action::SkipDestination},
    {"sect", Action::Paragraph},
    {"shpinst", Action::SkipDestination},
    {"stylesheet", Action::SkipDestination},
    {"tab", Action::Tab},
    {"template", Action::SkipDestination},
    {"themedata", Action::SkipDestination},
    {"u", Action::Unicode},
    {"uc", Action::UnicodeSkip},
    {"xmlnstbl", Action::SkipDestination},
};

// Binary search over kWords by byte order, so the table must stay sorted. For "pard", lower_bound
// lands on "pc"; the names differ, so the result is nullptr.
const Word* FindWord(std::string_view name) {
  const auto it = std::lower_bound(std::begin(kWords), std::end(kWords), name,
                                   [](const Word& w, std::string_view n) { return w.name < n; });
  return (it != std::end(kWords) && it->name == name) ? it : nullptr;
}

bool IsLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
// Returns -1 for a byte that is not a hexadecimal digit.
int HexValue(std::uint8_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The reading state of one document.
class RtfParser {
 public:
  // The bytes of `input`, `limits` and `sink` must outlive the parser.
  RtfParser(Bytes input, const WordLimits& limits, TextSink& sink)
      : in_(input.Data()), size_(input.Size()), limits_(limits), sink_(sink) {}

  KitError Run();

 private:
  struct GroupState {
    bool skip = false;          // inside a destination whose text is not the document's
    std::uint8_t fallback = 1;  // \uc: characters that follow each \u
    bool apart = false;         // inside a note: its text is no part of the words around it
  };

  void ControlWord();
  void ControlSymbol(std::uint8_t symbol);
  // Consumes one character of a \u fallback; true when it was one.
  bool ConsumedAsFallback() {
    if (fallbackLeft_ == 0) return false;
    --fallbackLeft_;
    return true;
  }
  void Emit(char32_t code) {
    // A character inside a skipped group still uses up one fallback.
    if (!ConsumedAsFallback() && !state_.skip) sink_.Unicode(code);
  }
  void Structure(void (TextSink::*mark)()) {
    if (!ConsumedAsFallback() && !state_.skip) (sink_.*mark)();
  }

  const std::uint8_t* in_;
  std::size_t size_;
  std::size_t pos_ = 0;
  const WordLimits& limits_;
  TextSink& sink_;
  std::vector<GroupState> stack_;
  GroupState state_;
  SingleBytePage page_;
  // This count is not part of GroupState: every brace resets it to 0, so a fallback never reaches
  // across a group boundary.
  unsigned fallbackLeft_ = 0;
};

KitError RtfParser::Run() {
  while (pos_ < size_) {
    const std::uint8_t c = in_[pos_];
    if (c == '{') {
      // The depth is checked before the push, so at most maxRtfDepth states are ever saved.
      if (stack_.size() >= limits_.maxRtfDepth) return QUORVAN_KIT_FAIL(RtfDepth);
      stack_.push_back(state_);
      fallbackLeft_ = 0;
      ++pos_;
    } else if (c == '}') {
      ++pos_;
      fallbackLeft_ = 0;
      // A closing brace with nothing open ends the reading.
      if (stack_.empty()) break;
      const bool leavingApart = state_.apart;
      state_ = stack_.back();
      stack_.pop_back();
      // Leaving a footnote group into ordinary, unskipped text separates the note's words from the
      // ones that follow.
      if (leavingApart && !state_.apart && !state_.skip) sink_.WordBreak();
      // The first '{' pushed the state of the {\rtf group, so an empty stack here means the
      // document ended; any trailing bytes are ignored.
      if (stack_.empty()) break;  // the document's outermost group closed
    } else if (c == '\\') {
      ++pos_;
      if (pos_ >= size_) break;
      if (IsLetter(in_[pos_])) {
        ControlWord();
      } else {
        ControlSymbol(in_[pos_]);
      }
    } else if (c == '\r' || c == '\n') {
      ++pos_;  // line ends in the file are not the document's
    } else {
      ++pos_;
      // A plain byte is decoded through the current code page.
      Emit(page_.ToUnicode(c));
    }
  }
  return KitError();
}

void RtfParser::ControlSymbol(std::uint8_t symbol) {
  // The cursor moves past the symbol itself; for \' it now points at the two hex digits.
  ++pos_;
  switch (symbol) {
    case '\'': {
      // If fewer than two bytes are left, reading stops at the end of input.
      if (pos_ + 2 > size_) {
        pos_ = size_;
        return;
      }
      const int high = HexValue(in_[pos_]), low = HexValue(in_[pos_ + 1]);
      pos_ += 2;
      if (high < 0 || low < 0) return;
      // For \'e9, high is 14 and low is 9, giving byte 0xE9, which is then decoded through the
      // code page.
      Emit(page_.ToUnicode(static_cast<unsigned char>(high * 16 + low)));
      return;
    }
    case '*':
      // The flag lasts until this group's '}' restores the saved state.
      state_.skip = true;  // an optional destination: none of them holds the document's text
      return;
    case '\\':
    case '{':
    case '}': Emit(symbol); return;
    case '~': Emit(0xA0); return;
    case '_': Emit('-'); return;
    case '\r':
    // A backslash before a line end in the file acts as \par.
    case '\n': Structure(&TextSink::ParagraphEnd); return;
    default:
      ConsumedAsFallback();  // \- and the index and formula symbols: no text
      return;
  }
}

void RtfParser::ControlWord() {
  const std::size_t start = pos_;
  while (pos_ < size_ && IsLetter(in_[pos_])) ++pos_;
  const std::string_view name(reinterpret_cast<const char*>(in_ + start), pos_ - start);
  bool negative = false, hasParameter = false;
  long long parameter = 0;
  if (pos_ < size_ && in_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  unsigned digits = 0;
  while (pos_ < size_ && IsDigit(in_[pos_])) {
    // Only the first ten digits are taken, so parameter is at most 9999999999 before the clamp to
    // the 32-bit range.
    if (++digits <= 10) parameter = parameter * 10 + (in_[pos_] - '0');
    hasParameter = true;
    ++pos_;
  }
  parameter = std::clamp(negative ? -parameter : parameter, -2147483648LL, 2147483647LL);
  // The control word is still handled after an unknown-name return below, because the delimiting
  // blank has already been consumed here.
  if (pos_ < size_ && in_[pos_] == ' ') ++pos_;  // the delimiting blank belongs to the word

  const Word* word = FindWord(name);
  if (word == nullptr) {
    ConsumedAsFallback();
    return;
  }
  switch (word->action) {
    case Action::SkipDestination: state_.skip = true; return;
    case Action::Apart:
      if (!state_.apart && !state_.skip) sink_.WordBreak();
      state_.apart = true;
      return;
    case Action::Paragraph:
    // \par, \page and \sect end a paragraph, and so does a table row; a cell gives a tab.
    case Action::Row: Structure(&TextSink::ParagraphEnd); return;
    case Action::Line: Structure(&TextSink::LineBreak); return;
    case Action::Tab:
    case Action::Cell: Structure(&TextSink::Tab); return;
    case Action::Char: Emit(word->value); return;
    case Action::Unicode:
      if (ConsumedAsFallback() || !hasParameter) return;
      if (!state_.skip) {
        // A signed 16-bit unit: negative values stand for units above 0x7FFF.
        sink_.Unicode(static_cast<char16_t>(static_cast<std::int16_t>(parameter)));
      }
      fallbackLeft_ = state_.fallback;
      return;
    case Action::UnicodeSkip:
      // Values above 255 are clamped to 255, and negative values to 0.
      state_.fallback = static_cast<std::uint8_t>(std::clamp(parameter, 0LL, 255LL));
      return;
    case Action::CodePage:
      if (hasParameter && parameter > 0) page_ = SingleBytePage(static_cast<unsigned>(parameter));
      return;
    case Action::FixedPage: page_ = SingleBytePage(static_cast<unsigned>(word->value)); return;
    case Action::Binary:
      // Raw bytes follow; they are data of the enclosing destination.
      if (parameter > 0) {
        // Skips the binary data, capped at the bytes that remain, so the cursor never passes
        // size_.
        pos_ += static_cast<std::size_t>(
            std::min<long long>(parameter, static_cast<long long>(size_ - pos_)));
      }
      ConsumedAsFallback();
      return;
  }
}

}  // namespace

KitError RtfReader::Read(Bytes document, const WordLimits& limits, TextSink& sink) {
  // Input that does not start with "{\rtf" is refused before any parsing.
  if (!LooksLikeRtf(document)) return QUORVAN_KIT_FAIL(RtfHeader).InModule(KitModule::Rtf);
  RtfParser parser(document, limits, sink);
  return parser.Run().InModule(KitModule::Rtf);
}

}  // namespace quorvan::kits
