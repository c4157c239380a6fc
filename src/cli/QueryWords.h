#pragma once
// The query as the user typed it, turned into the engine's query text. The
// engine splits its query at blanks only, while indexing splits text at every
// separator byte; so the tool splits each argument the way indexing does, so
// that `json.dumps` searches the two words indexing made of it.

#include <string>
#include <vector>

namespace quorvan::cli {

// The query words of the arguments, in the catalog's code page: each argument
// is converted from UTF-8 when it is valid UTF-8 (else its bytes are taken as
// they are), then cut at the bytes indexing separates words at. A leading '-'
// excludes every word of its argument: "-json-python" gives "-json" and
// "-python". Arguments without a word give none.
std::vector<std::string> QueryWordsOf(const std::vector<std::string>& arguments);

// The first query word that names an option of `search` ("--distance",
// "--page=2", "-h"): the user most likely meant it as an option but wrote it
// after the words. Empty when there is none.
std::string OptionAmongWords(const std::vector<std::string>& arguments);

}  // namespace quorvan::cli
