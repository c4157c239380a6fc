#include "cli/Snippet.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <nlohmann/json.hpp>

#include "cli/SearchRun.h"
#include "cli/TerminalText.h"
#include "core/EngineCore.h"
#include "indexing/Excerpt.h"
#include "indexing/WordScanner.h"
#include "platform/DirectorySearch.h"
#include "search/SearchResult.h"
#include "settings/SettingsFile.h"
#include "store/CatalogFiles.h"
#include "store/Dictionary.h"

namespace quorvan::cli {

namespace {

constexpr std::size_t kReadChunk = 8192;
// Text kept in memory while no word has been found: what lies this far
// before the scan position is dropped, except what a line may still show.
constexpr std::size_t kTrimAbove = 64 * 1024;

// The terminal's bold and reverse video, and the reset that ends them.
constexpr char kHighlightOn[] = "\x1b[1;7m";
constexpr char kHighlightOff[] = "\x1b[0m";

std::string Folded(std::string_view word) {
  std::string folded(word);
  for (char& c : folded) c = static_cast<char>(FoldChar(static_cast<std::uint8_t>(c)));
  return folded;
}

bool IsSeparator(char c) { return IsSeparatorByte(static_cast<unsigned char>(c)); }

Snippet Said(Snippet::Kind kind, std::string text) {
  Snippet snippet;
  snippet.kind = kind;
  snippet.text = std::move(text);
  return snippet;
}

Snippet Unreadable(const std::string& why) {
  return Said(Snippet::Kind::kUnreadable,
              why.empty() ? std::string(kSnippetUnreadable) : kSnippetUnreadable + (": " + why));
}

}  // namespace

// One document's reading: its text pulled through the opened filter a chunk
// at a time and cut into tokens as the word scanner cuts it, until the line
// around the first word is complete (and the excerpt can be compared), the
// text ends or a bound is reached. Offsets are counted from the text's start.
class SnippetMaker::Reading {
 public:
  Reading(DocumentFilter& filter, const std::vector<std::string>& foldedWords,
          const SnippetLimits& limits)
      : filter_(filter), words_(foldedWords), limits_(limits) {}

  Snippet Run(const FileMapRecord* record) {
    // Up to the first word.
    while (!ScanBuffered()) {
      if (!Refill()) {
        FinishTrailingToken();
        break;
      }
    }
    if (!matched_) {
      if (Changed(record)) return Said(Snippet::Kind::kChanged, kSnippetChanged);
      if (!bounded_) return Said(Snippet::Kind::kNotFound, kSnippetNotFound);
      return Said(Snippet::Kind::kNotFound, "the words were not found in the first " +
                                                std::to_string(readBytes_) + " bytes of its text");
    }
    // Then on to the line's end, far enough for the excerpt's tokens, and to
    // the text's end when it is short enough to count its tokens.
    const std::size_t lineStart = LineStart();
    ScanBuffered();
    while (End() <= lineStart + limits_.maxLength || excerptLength_ < kExcerptLength ||
           readBytes_ < limits_.countedTextBytes) {
      if (!Refill()) break;
      ScanBuffered();
    }
    FinishTrailingToken();
    if (Changed(record)) return Said(Snippet::Kind::kChanged, kSnippetChanged);
    return Line(lineStart);
  }

 private:
  struct Token {
    std::size_t begin;
    std::size_t end;
  };

  std::size_t End() const { return base_ + text_.size(); }
  char At(std::size_t offset) const { return text_[offset - base_]; }

  // Appends the filter's next chunk; false when the text has ended or a bound
  // stopped the reading.
  bool Refill() {
    if (ended_) return false;
    if (readBytes_ >= limits_.maxTextBytes || reads_ >= limits_.maxReads) {
      ended_ = bounded_ = true;
      return false;
    }
    if (!matched_ && text_.size() > kTrimAbove) Trim();
    char chunk[kReadChunk];
    const std::size_t want = std::min(kReadChunk, limits_.maxTextBytes - readBytes_);
    ++reads_;
    const std::int32_t got = filter_.Read(chunk, static_cast<std::int32_t>(want));
    if (got <= 0) {
      ended_ = true;
      return false;
    }
    text_.append(chunk, static_cast<std::size_t>(got));
    readBytes_ += static_cast<std::size_t>(got);
    return true;
  }

  // Drops the text no line can show any more: what lies more than half a
  // line before the token being read (or the scan position).
  void Trim() {
    const std::size_t keepFrom = inToken_ ? tokenStart_ : scanned_;
    const std::size_t reach = limits_.maxLength / 2;
    const std::size_t from = keepFrom > base_ + reach ? keepFrom - reach : base_;
    text_.erase(0, from - base_);
    base_ = from;
    while (!recent_.empty() && recent_.front().begin < base_) recent_.pop_front();
  }

  // Scans the buffered bytes not yet scanned; true when it stopped at the
  // first of the words.
  bool ScanBuffered() {
    for (; scanned_ < End(); ++scanned_) {
      const bool separator = IsSeparator(At(scanned_));
      if (!separator && !inToken_) {
        inToken_ = true;
        tokenStart_ = scanned_;
      } else if (separator && inToken_) {
        inToken_ = false;
        if (OnToken(Token{tokenStart_, scanned_})) {
          ++scanned_;
          return true;
        }
      }
    }
    return false;
  }

  // At the text's own end (not a bound's) a token still open ends there.
  void FinishTrailingToken() {
    if (!ended_ || bounded_ || !inToken_) return;
    inToken_ = false;
    OnToken(Token{tokenStart_, End()});
  }

  // Counts the token and adds it to the excerpt; true when it is the first
  // of the words.
  bool OnToken(const Token& token) {
    ++tokens_;
    const std::size_t length = token.end - token.begin;
    ExtendExcerpt(excerpt_, excerptLength_, &text_[token.begin - base_], length);
    if (matched_) return false;
    if (IsWord(token)) {
      matched_ = true;
      match_ = token;
      return true;
    }
    recent_.push_back(token);
    if (recent_.size() > limits_.wordsBefore) recent_.pop_front();
    return false;
  }

  bool IsWord(const Token& token) const {
    const std::size_t length = token.end - token.begin;
    if (length > kMaxWordLength) return false;
    for (const std::string& word : words_) {
      if (word.size() != length) continue;
      std::size_t i = 0;
      while (i < length && FoldChar(static_cast<std::uint8_t>(At(token.begin + i))) ==
                               static_cast<std::uint8_t>(word[i])) {
        ++i;
      }
      if (i == length) return true;
    }
    return false;
  }

  // The record's document is another one now: the text read does not begin
  // with the record's excerpt, or (read to its end) has another number of
  // tokens.
  bool Changed(const FileMapRecord* record) const {
    if (record == nullptr) return false;
    const std::size_t stored = strnlen(record->excerpt, sizeof record->excerpt);
    const bool complete = (ended_ && !bounded_) || excerptLength_ >= kExcerptLength;
    if (complete ? stored != excerptLength_ : stored < excerptLength_) return true;
    if (std::memcmp(record->excerpt, excerpt_, excerptLength_) != 0) return true;
    return ended_ && !bounded_ && tokens_ != record->wordCount;
  }

  // Where the line begins: up to `wordsBefore` tokens before the first word,
  // as far back as half a line reaches.
  std::size_t LineStart() const {
    std::size_t start = match_.begin;
    const std::size_t reach = limits_.maxLength / 2;
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
      if (match_.begin - it->begin > reach) break;
      start = it->begin;
    }
    // The first word itself is shown whole where the line can hold it.
    if (match_.end - start > limits_.maxLength) start = match_.begin;
    return start;
  }

  // The line from `start`: at most maxLength bytes, ended before a token it
  // would cut (the first word is cut only when it alone is longer than a
  // line), runs of blanks made one; every whole occurrence of the words marked.
  Snippet Line(std::size_t start) const {
    std::size_t end = std::min(End(), start + limits_.maxLength);
    if (end < End() && !IsSeparator(At(end))) {
      std::size_t cut = end;
      while (cut > start && !IsSeparator(At(cut - 1))) --cut;
      if (cut > match_.end) end = cut;
    }
    Snippet snippet;
    snippet.kind = Snippet::Kind::kFound;
    std::string& out = snippet.text;
    for (std::size_t i = start; i < end;) {
      const char c = At(i);
      if (IsSeparator(c)) {
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
        ++i;
        continue;
      }
      std::size_t tokenEnd = i;
      while (tokenEnd < End() && !IsSeparator(At(tokenEnd))) ++tokenEnd;
      const bool whole = tokenEnd <= end;
      const std::size_t shownEnd = std::min(tokenEnd, end);
      const std::size_t at = out.size();
      out.append(&text_[i - base_], shownEnd - i);
      if (i == match_.begin || (whole && IsWord(Token{i, tokenEnd}))) {
        snippet.marks.push_back(SnippetMark{at, out.size()});
      }
      i = shownEnd;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return snippet;
  }

  DocumentFilter& filter_;
  const std::vector<std::string>& words_;
  const SnippetLimits& limits_;

  std::string text_;      // the text from offset base_ on
  std::size_t base_ = 0;  // offset of text_[0]
  std::size_t scanned_ = 0;
  bool inToken_ = false;
  std::size_t tokenStart_ = 0;
  std::deque<Token> recent_;  // the tokens before the first word, the last wordsBefore
  bool matched_ = false;
  Token match_{0, 0};
  bool ended_ = false;    // no more text will be read
  bool bounded_ = false;  // ... because a bound was reached
  std::size_t readBytes_ = 0;
  std::size_t reads_ = 0;
  std::uint64_t tokens_ = 0;
  char excerpt_[kExcerptLength + 1] = {};
  std::size_t excerptLength_ = 0;
};

SnippetMaker::SnippetMaker(std::vector<std::string> words, std::uint64_t catalogBuilt,
                           SnippetLimits limits, FilterFactory factory)
    : catalogBuilt_(catalogBuilt), limits_(limits), factory_(std::move(factory)) {
  for (const std::string& word : words) {
    if (!word.empty()) foldedWords_.push_back(Folded(word));
  }
}

SnippetMaker::~SnippetMaker() = default;

DocumentFilter* SnippetMaker::FilterOf(FilterKind kind) {
  if (kind < 0 || kind >= kFilterNone) return nullptr;
  if (!filters_[kind]) filters_[kind] = MakeFilter(factory_, kind);
  return filters_[kind].get();
}

Snippet SnippetMaker::Make(const std::string& path, FilterKind kind, const FileMapRecord* record) {
  platform::FindRecord found;
  // A folder, pipe or device in its place is no document (and opening a
  // pipe would wait for a writer).
  if (!platform::LookUpFile(path, &found) || found.IsDirectory() ||
      (found.attributes & platform::kAttributeSystem) != 0) {
    return Said(Snippet::Kind::kVanished, kSnippetVanished);
  }
  if (catalogBuilt_ != 0 && found.lastWriteTime > catalogBuilt_) {
    return Said(Snippet::Kind::kChanged, kSnippetChanged);
  }
  DocumentFilter* filter = nullptr;
  bool opened = false;
  try {
    filter = FilterOf(kind);
    if (filter == nullptr) return Unreadable("no filter reads its kind of file");
    if (filter->Open(path.c_str(), found.sizeHigh, found.sizeLow) != 0) {
      return Unreadable(filter->readProblem());
    }
    opened = true;
    Snippet snippet;
    if (!filter->readProblem().empty()) {
      snippet = Unreadable(filter->readProblem());
    } else {
      Reading reading(*filter, foldedWords_, limits_);
      snippet = reading.Run(record);
    }
    opened = false;
    filter->Close();
    return snippet;
  } catch (const std::exception&) {
    if (opened) filter->Close();
    return Unreadable("");
  }
}

std::uint64_t CatalogBuildTime() {
  const std::string folder = SettingsFile::GetCatalogFolder(SettingsFile::GetSettingsPath());
  platform::FindRecord found;
  if (!platform::LookUpFile(folder + catalog_files::kFileMap, &found)) return 0;
  return found.lastWriteTime;
}

std::vector<Snippet> SnippetsOfHits(SearchRun& run, std::size_t first, std::size_t count,
                                    SnippetLimits limits) {
  std::vector<Snippet> snippets;
  const auto& hits = run.hits();
  if (first >= hits.size()) return snippets;
  const std::size_t end = std::min(hits.size(), first + std::min(count, hits.size()));
  EngineCore& core = run.core();
  if (core.extensionMap().empty()) core.LoadExtensionMap();
  SnippetMaker maker(run.MarkedWords(), CatalogBuildTime(), limits);
  for (std::size_t i = first; i < end; ++i) {
    const SearchResult& hit = *hits[i];
    const std::string path = hit.path != nullptr ? hit.path : "";
    const std::size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    snippets.push_back(maker.Make(path, core.FilterKindFor(name.c_str()), hit.record));
  }
  return snippets;
}

Utf8Snippet SnippetAsUtf8(const Snippet& snippet) {
  // Piece by piece, so that each mark's ends fall where its piece's do.
  Utf8Snippet converted;
  std::size_t from = 0;
  for (const SnippetMark& mark : snippet.marks) {
    converted.text +=
        EngineTextAsUtf8(std::string_view(snippet.text).substr(from, mark.begin - from));
    const std::size_t begin = converted.text.size();
    converted.text +=
        EngineTextAsUtf8(std::string_view(snippet.text).substr(mark.begin, mark.end - mark.begin));
    converted.marks.push_back(SnippetMark{begin, converted.text.size()});
    from = mark.end;
  }
  converted.text += EngineTextAsUtf8(std::string_view(snippet.text).substr(from));
  return converted;
}

void AppendTerminalSnippet(std::string& out, const Snippet& snippet, bool highlight) {
  const std::string_view text = snippet.text;
  std::size_t from = 0;
  for (const SnippetMark& mark : snippet.marks) {
    AppendTerminalText(out, text.substr(from, mark.begin - from));
    if (highlight) out += kHighlightOn;
    AppendTerminalText(out, text.substr(mark.begin, mark.end - mark.begin));
    if (highlight) out += kHighlightOff;
    from = mark.end;
  }
  AppendTerminalText(out, text.substr(from));
}

void AddSnippetFields(nlohmann::ordered_json& hit, const Snippet& snippet) {
  static constexpr const char* kKindNames[] = {"found", "notFound", "changed", "vanished",
                                               "unreadable"};
  const Utf8Snippet converted = SnippetAsUtf8(snippet);
  nlohmann::ordered_json marks = nlohmann::ordered_json::array();
  for (const SnippetMark& mark : converted.marks) marks.push_back({mark.begin, mark.end});
  hit["snippet"] = converted.text;
  hit["marks"] = std::move(marks);
  hit["snippetKind"] = kKindNames[static_cast<int>(snippet.kind)];
}

}  // namespace quorvan::cli
