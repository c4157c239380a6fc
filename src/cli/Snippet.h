#pragma once
// A hit's snippet: a line of the document around the first occurrence of the
// words the query matched, found by reading the document again through its
// filter when the hit is shown. Nothing of it is stored in the catalog.
//
// The text is scanned as indexing scans it (the same separators, the same
// case folding), so a word marked here is a word the catalog counted. The
// reading is bounded by the bytes of filtered text and by the filter's reads,
// never by a clock. A document that is no longer the one indexed says so
// instead of showing text:
//   "no longer there"                     the file is gone (or a folder, pipe
//                                         or device stands in its place)
//   "changed since the catalog was built" its last write is later than the
//                                         catalog's, or its text no longer
//                                         begins with the record's excerpt, or
//                                         it no longer has the record's number
//                                         of tokens (counted when its text ends
//                                         within countedTextBytes)
//   "could not be read: WHY"              its filter refused it or read nothing
//   "the words were not found in its text", or "... in the first N bytes of
//   its text" when the bound stopped the reading first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "filters/DocumentFilter.h"
#include "filters/FilterFactory.h"
#include "store/FileTable.h"

namespace quorvan {
class EngineCore;
}

namespace quorvan::cli {

class SearchRun;

inline constexpr char kSnippetVanished[] = "no longer there";
inline constexpr char kSnippetChanged[] = "changed since the catalog was built";
inline constexpr char kSnippetUnreadable[] = "could not be read";
inline constexpr char kSnippetNotFound[] = "the words were not found in its text";

// Bytes [begin, end) of a snippet's text.
struct SnippetMark {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const SnippetMark&) const = default;
};

struct Snippet {
  enum class Kind {
    kFound,       // `text`: the line, in the catalog's code page; `marks`: the words
    kNotFound,    // none of the words in the text read; `text` says so
    kChanged,     // `text`: kSnippetChanged
    kVanished,    // `text`: kSnippetVanished
    kUnreadable,  // `text`: kSnippetUnreadable and why
  };
  Kind kind = Kind::kNotFound;
  std::string text;
  std::vector<SnippetMark> marks;  // in order, not overlapping; only for kFound
};

struct SnippetLimits {
  std::size_t maxTextBytes = std::size_t{4} << 20;  // filtered text read at most
  std::size_t maxReads = std::size_t{1} << 16;      // filter reads at most
  std::size_t wordsBefore = 10;                     // tokens shown before the first word
  std::size_t maxLength = 200;                      // bytes of the line at most
  // A text this short is read to its end after the line, so that its tokens
  // can be counted against the record's.
  std::size_t countedTextBytes = std::size_t{64} << 10;
};

// Makes the snippets of one page of hits: the words are the dictionary words
// the query matched, in the catalog's code page (case does not matter). The
// filters are made once per kind and kept for the maker's life.
class SnippetMaker {
 public:
  // `catalogBuilt`: the catalog's last-write time (100-ns units since 1601;
  // 0: unknown, no document counts as changed by its time).
  SnippetMaker(std::vector<std::string> words, std::uint64_t catalogBuilt,
               SnippetLimits limits = {}, FilterFactory factory = {});
  ~SnippetMaker();
  SnippetMaker(const SnippetMaker&) = delete;
  SnippetMaker& operator=(const SnippetMaker&) = delete;

  // The snippet of the document stored as `path` (a Windows path, as the
  // catalog holds it), read with the filter of `kind`; `record` is its file
  // table record (null: nothing to compare with). Never throws.
  Snippet Make(const std::string& path, FilterKind kind, const FileMapRecord* record);

 private:
  class Reading;
  DocumentFilter* FilterOf(FilterKind kind);

  std::vector<std::string> foldedWords_;
  std::uint64_t catalogBuilt_;
  SnippetLimits limits_;
  FilterFactory factory_;
  std::unique_ptr<DocumentFilter> filters_[kFilterNone];
};

// The last-write time of the catalog in the settings' catalog folder (that of
// its file table, written by each build's save); 0 when it cannot be looked up.
std::uint64_t CatalogBuildTime();

// The snippets of the hits at list positions [first, first + count) of
// `run`'s search (as far as its list reaches), each read through the filter
// the extension map gives its file name, marking the run's MarkedWords().
std::vector<Snippet> SnippetsOfHits(SearchRun& run, std::size_t first, std::size_t count,
                                    SnippetLimits limits = {});

// A snippet as UTF-8 (through the tool's one conversion, EngineTextAsUtf8),
// its marks moved to the converted text's byte offsets.
struct Utf8Snippet {
  std::string text;
  std::vector<SnippetMark> marks;
};
Utf8Snippet SnippetAsUtf8(const Snippet& snippet);

// The snippet as terminal text (AppendTerminalText) appended to `out`; with
// `highlight` each marked word between the terminal's bold and reverse video
// and the reset that ends them.
void AppendTerminalSnippet(std::string& out, const Snippet& snippet, bool highlight);

// The snippet's fields of a hit's JSON object, the same for the tool and the
// page: "snippet" (UTF-8), "marks" ([begin, end] byte offsets in it) and
// "snippetKind" ("found", "notFound", "changed", "vanished", "unreadable").
void AddSnippetFields(nlohmann::ordered_json& hit, const Snippet& snippet);

}  // namespace quorvan::cli
