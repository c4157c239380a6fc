#pragma once
// The query words of the tool and the search page, resolved in the catalog's
// dictionary into a RankedQuery: prefixes (`light*`), phrases
// (`"harbour boats"`) and the accented forms of accent-free words (`cafe`
// finds `café`). The engine's own query text (Query::InitSearchEx) keeps its
// rules; this is the reading of the front ends' tokens only.
//
// One entry point: BuildRankedQuery(dictionary, tokens, options, &query).
// The tokens are what cli::QueryWordsOf makes of the user's text, in the
// catalog's code page (Windows-1252):
//   word       a word; every catalog word equal to it after case folding, and
//              with accent forms on (the default) and no accented letter in
//              it, every catalog word that equals it once accents are taken
//              off (base/Windows1252.h AccentFree): "cafe" finds "café",
//              "Zurich" finds "Zürich", "strasse" finds "straße". A word with
//              an accented letter finds only itself, case still folded.
//   word*      a prefix: every catalog word that begins with the word after
//              case folding (and with accent forms on and an accent-free
//              prefix, also once accents are taken off): an OR group. At least
//              one character before the '*'; a lone "*" is no word and is
//              ignored. A group of more than `maxPrefixWords` words is refused
//              (kPrefixTooBroad), never cut short.
//   "a b c"    a phrase: its words at consecutive positions, in this order.
//              The text between the quotes is cut into words at the bytes
//              indexing separates words at (store/WordBytes.h), so
//              "harbour-boats" is the two words the catalog saw; a phrase
//              word may be a prefix; a phrase of one word is that word; the
//              closing quote may be missing.
//   -token     excludes the word, prefix or phrase.
// A token without quotes is read the same way: one that holds separator
// bytes ("json.dumps") is the phrase of its words, as indexing stored them.
//
// BuildRankedQuery fills `items` of the query only; the window, division and
// date fields are the caller's (from its SearchQuery).
//
// Finding prefix and accent forms reads every dictionary entry once per
// query (one pass for all the terms that need it; most words are turned away
// by their first byte): 7 to 11 ms of processor time per million catalog
// words for one to three such terms, measured on a busy shared machine
// (bench/dictionary_bench, BM_QueryTermsOverMillionWords). That is kept
// rather than a second, sorted index of folded words per opened catalog;
// such an index is the remedy should catalogs of many millions of words
// make the pass show.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/RankedQuery.h"
#include "search/SearchResult.h"  // kMaxQueryWords
#include "store/Dictionary.h"

namespace quorvan {

// The most catalog words one prefix may stand for.
inline constexpr std::size_t kMaxPrefixWords = 1000;

struct QueryTermOptions {
  // Accent-free query words also find their accented forms (see above).
  bool accentForms = true;
  std::size_t maxPrefixWords = kMaxPrefixWords;
};

// How the build ended. Texts are in the catalog's code page.
struct QueryTermsOutcome {
  enum class Kind {
    kOk,              // the query holds at least one required item
    kWordNotFound,    // `word`: a required word (or prefix, or phrase word) no catalog word matches
    kNoRequiredItem,  // no required item is left (none given, or only excluded ones)
    kPrefixTooBroad,  // `word` ("light*") stands for `count` words; at most `limit` allowed
    kWordTooLong,     // `word` is longer than `limit` bytes, the longest a catalog word can be
    kTooManyTerms,    // `count` words in all; at most `limit` (kMaxQueryWords)
    kOutOfMemory,
  };

  Kind kind = Kind::kOk;
  std::string word;
  std::size_t count = 0;
  std::size_t limit = 0;

  bool ok() const { return kind == Kind::kOk; }
  // The sentence a front end shows for a failure ("light*" stands for 1204
  // words; at most 1000 can be searched), without a trailing period; empty
  // for kOk. kWordNotFound gives "word not found: WORD", which the front ends
  // may replace with their own words for the engine's WordNotFound.
  std::string Sentence() const;
};

// Resolves `tokens` (see above) in `dictionary` into `query->items`, in the
// order given; items without a match that are excluded are left out (they
// cannot occur). On any failure `query->items` is empty. `dictionary` must
// stay loaded while the query is used: the entries point into it.
QueryTermsOutcome BuildRankedQuery(Dictionary& dictionary, const std::vector<std::string>& tokens,
                                   const QueryTermOptions& options, RankedQuery* query);

// The engine's query words of the same tokens, for its own query text
// (Query::InitSearchEx, which knows no prefix or phrase): each token's words
// without '*' and quotes, each with the token's '-'. "light*" gives "light",
// "-\"a b\"" gives "-a" and "-b".
std::vector<std::string> PlainQueryWords(const std::vector<std::string>& tokens);

// The query words in `text` (Windows-1252): maximal runs of word bytes, each
// with a '*' that directly follows it kept ("light*"); every other separator
// byte, quotes and lone '*' included, only separates.
std::vector<std::string> SplitQueryWords(std::string_view text);

}  // namespace quorvan
