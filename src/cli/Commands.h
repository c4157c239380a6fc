#pragma once
// The commands of the `quorvan` tool, each a function of its parsed options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Status.h"
#include "cli/Cli.h"
#include "cli/SearchRun.h"
#include "cli/TerminalText.h"

namespace quorvan::cli {

// Bytes read for a key or section list of the settings file.
inline constexpr std::uint32_t kKeyListCapacity = 4096;

// `drive`: lists the mappings. `drive X FOLDER`: maps drive X to FOLDER.
int ListDrivesCommand(CliIo& io);
int MapDriveCommand(CliIo& io, const std::string& letter, const std::string& folder);

// `config get|set|unset|keys` on the settings file. Names and values are
// given and printed as the terminal speaks (SettingsTextFromTerminal) and
// kept in the file's code page; one the file cannot hold is a usage error.
int ConfigGet(CliIo& io, std::string section, std::string key);
int ConfigSet(CliIo& io, std::string section, std::string key, std::string value);
int ConfigUnset(CliIo& io, std::string section, std::optional<std::string> key);
int ConfigKeys(CliIo& io, std::string section);

// `index`: the Index Generator flow in the console.
struct IndexOptions {
  bool yes = false;      // answers the abort question with yes
  bool verbose = false;  // lists every file the run left out
};
int IndexCommand(CliIo& io, const IndexOptions& options);

// `search`: one query against the catalog.
struct SearchOptions {
  std::vector<std::string> words;  // the arguments as given; split into query.words
  SearchQuery query;               // everything else the search takes
  std::int32_t page = 1;
  bool snippets = true;  // each hit's line of its document, read again (text and JSON)
  enum class Format { Text, Html, Json } format = Format::Text;
};
int SearchCommand(CliIo& io, const SearchOptions& options);

// `check`: checks the catalog's files; 0 sound, 1 damaged, 2 no catalog or
// held by an index run. Prints each damage found.
int CheckCommand(CliIo& io);
// The quick check of the catalog in `folder` at a search's open: a failure
// says the damage it finds as one line for the user.
Status CheckCatalogAtOpen(const std::string& folder);

}  // namespace quorvan::cli
