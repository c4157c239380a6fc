#pragma once
// The query as the user typed it, turned into query tokens. The engine splits
// its query at blanks only, while indexing splits text at every separator
// byte; so the tool splits each argument the way indexing does, so that
// `json.dumps` searches the two words indexing made of it. Prefixes and
// phrases stay whole tokens for the ranked search (search/QueryTerms.h);
// PlainQueryWords there gives the engine's words of the same tokens.

#include <string>
#include <vector>

namespace quorvan::cli {

// The query's tokens, as search/QueryTerms.h reads them, in the catalog's
// code page: each argument is converted from UTF-8 when it is valid UTF-8
// (else its bytes are taken as they are), then cut at the bytes indexing
// separates words at. A word directly followed by '*' keeps it ("light*": a
// prefix). A double quote opens a phrase that runs to the next double quote,
// in the same argument or a later one (the arguments joined by blanks), or to
// the end of the query when none follows; its token is its words between
// quotes, joined by single blanks ("\"harbour boats\""), or the bare word
// when it has one. A leading '-' excludes every word and phrase that starts
// in its argument: "-json-python" gives "-json" and "-python",
// "-\"a b\"" gives "-\"a b\"". Arguments without a word give none.
std::vector<std::string> QueryWordsOf(const std::vector<std::string>& arguments);

// The first query word that names an option of `search` ("--distance",
// "--page=2", "-h"): the user most likely meant it as an option but wrote it
// after the words. Empty when there is none.
std::string OptionAmongWords(const std::vector<std::string>& arguments);

}  // namespace quorvan::cli
