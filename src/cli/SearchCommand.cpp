// `quorvan search`: one query through the engine's three search steps, the
// hits written as text, as the HTML result page or as one JSON object.

#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/SearchStatus.h"
#include "cli/CatalogCheck.h"
#include "cli/Commands.h"
#include "cli/QueryWords.h"
#include "cli/TerminalText.h"
#include "core/EngineCore.h"
#include "platform/Paths.h"
#include "search/Division.h"
#include "settings/SettingsFile.h"

namespace quorvan::cli {

namespace {

// The date mode of the engine's query setup: 1 newer than, 2 older than.
constexpr std::int32_t kDateNewer = 1;
constexpr std::int32_t kDateOlder = 2;

std::string JoinWords(const std::vector<std::string>& words) {
  std::string query;
  for (const std::string& word : words) {
    if (!query.empty()) query += ' ';
    query += word;
  }
  return query;
}

// Appends `value` in decimal, as %u writes it.
void AppendNumber(std::string& out, std::uint32_t value) {
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// The hits as text, written a few pages of memory at a time: a stream
// insertion per field costs more than the search itself, and one string of
// all the hits would touch (and fault in) fresh memory for every line.
void WriteText(CliIo& io, const EngineCore& core) {
  constexpr std::size_t kChunk = 16 * 1024;
  std::string text;
  text.reserve(kChunk + 1024);
  const auto writeOut = [&io, &text] {
    io.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  };
  if (core.hitCount() > 0) text += "rank  density  words  path\n";
  // The words' counts close each hit; their names are the same for every hit.
  std::vector<std::uint32_t> shownWords;
  std::vector<std::string> wordNames;
  for (std::uint32_t k = 0; k < core.queryWordCount(); ++k) {
    if (core.queryWordExcluded(k)) continue;
    shownWords.push_back(k);
    wordNames.push_back(TerminalText(core.QueryWordText(k)));
  }
  std::uint32_t rank = 0;
  for (const auto& hit : core.hits()) {
    ++rank;
    AppendNumber(text, rank);
    text += "  ";
    // %.4f: both give the exactly rounded decimal.
    char density[64];
    const auto [densityEnd, error] = std::to_chars(density, density + sizeof density,
                                                   HitDensity(*hit), std::chars_format::fixed, 4);
    text.append(density, densityEnd);
    text += "  ";
    AppendNumber(text, hit->record != nullptr ? hit->record->wordCount : 0);
    text += "  ";
    AppendTerminalText(text, hit->path != nullptr ? hit->path : "");
    text += "\n    ";
    AppendTerminalText(text, hit->record != nullptr ? hit->record->excerpt : "");
    text += "\n    ";
    for (std::size_t w = 0; w < shownWords.size(); ++w) {
      text += wordNames[w];
      text += '(';
      AppendNumber(text, hit->counts[shownWords[w]]);
      text += ") ";
    }
    text += '\n';
    if (text.size() >= kChunk) writeOut();
  }
  char tail[128];
  if (core.hitCount() >= core.maximumHits() && core.hitCount() > 0) {
    // The search stops at HitsPerPage x HitPages hits; more documents may match.
    std::snprintf(tail, sizeof tail,
                  "%u documents shown (the limit; more may match) in %.3f seconds\n",
                  core.hitCount(), core.searchTime() * 0.001);
  } else {
    std::snprintf(tail, sizeof tail, "%u documents found in %.3f seconds\n", core.hitCount(),
                  core.searchTime() * 0.001);
  }
  text += tail;
  writeOut();
}

// The one JSON object of --json. `error` is empty when the search ran; else it
// says why the command failed, as its stderr line does, beside the exit code.
void WriteJson(CliIo& io, const EngineCore& core, Result r, Result queryResult,
               const std::string& error = "", int exitCode = kExitOk) {
  nlohmann::ordered_json hits = nlohmann::ordered_json::array();
  for (const auto& hit : core.hits()) {
    nlohmann::ordered_json counts = nlohmann::ordered_json::array();
    for (std::uint32_t k = 0; k < core.queryWordCount(); ++k) counts.push_back(hit->counts[k]);
    hits.push_back({
        {"id", hit->record != nullptr ? hit->record->documentId : 0},
        {"path", TextForJson(hit->path != nullptr ? hit->path : "")},
        {"wordCount", hit->record != nullptr ? hit->record->wordCount : 0},
        {"excerpt", TextForJson(hit->record != nullptr ? hit->record->excerpt : "")},
        {"counts", counts},
        {"density", HitDensity(*hit)},
    });
  }
  nlohmann::ordered_json object = {
      {"result", r},
      {"status", SearchStatus(queryResult)},
      {"wrongWord", TextForJson(core.wrongSearchWord())},
      {"searchMs", core.searchTime()},
      {"hits", hits},
  };
  if (!error.empty()) {
    object["error"] = TextForJson(error);
    object["exitCode"] = exitCode;
  }
  io.out << object.dump(2) << "\n";
}

std::string HexCode(Result r) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(r));
  return code;
}

}  // namespace

int SearchCommand(CliIo& io, const SearchOptions& options) {
  const bool json = options.format == SearchOptions::Format::Json;
  EngineCore core;
  Result r = result::Ok;
  Result queryResult = result::Ok;
  // Every way the command can end short of its hits: the line on stderr and,
  // with --json, the same words in the JSON object.
  const auto fail = [&](int code, const std::string& message) {
    if (json) WriteJson(io, core, r, queryResult, message, code);
    io.err << "quorvan: search: " << message << "\n";
    return code;
  };

  const std::vector<std::string> words = QueryWordsOf(options.words);
  if (words.size() > kMaxQueryWords) {
    return fail(kExitUsage, "the query has " + std::to_string(words.size()) + " words; at most " +
                                std::to_string(kMaxQueryWords) +
                                " can be searched (excluded words count too)");
  }
  if (!options.where.empty()) {
    const std::vector<std::string> names = DivisionNames();
    if (!HasName(names, options.where)) {
      return fail(kExitUsage, "--where: no division '" + options.where +
                                  "' in the Divisions section; defined: " +
                                  (names.empty() ? std::string("none") : JoinWords(names)));
    }
    // The 20 characters query setup reads of a division.
    const std::string text = SettingsFile::ReadString(SettingsFile::GetSettingsPath(), "Divisions",
                                                      options.where.c_str(), "0 100", 20);
    const Division division = ReadDivision(text);
    if (division.Adjusted()) {
      io.err << "quorvan: search: warning: division '" << options.where << "' is '"
             << TerminalText(text) << "' (bounds reversed or outside 0..100); it is read as '"
             << division.ReadAs() << "'\n";
    }
  }
  const std::string missing = MissingCatalog();
  if (!missing.empty()) {
    r = queryResult = result::CatalogUnavailable;
    std::string message = "no catalog in " + TerminalText(missing);
#ifndef _WIN32
    message += " (" + TerminalText(platform::NativePath(missing)) + ")";
#endif
    return fail(kExitNoCatalog, message + "; run quorvan index");
  }

  // Damage the loaders would forgive gives hits from the wrong documents or
  // none at all: the search says so instead of reporting success. Checked
  // before the open, which would make an empty word index afresh.
  const std::string damage =
      CatalogDamageAtOpen(SettingsFile::GetCatalogFolder(SettingsFile::GetSettingsPath()));
  if (!damage.empty()) {
    r = queryResult = result::CatalogUnavailable;
    return fail(kExitFailed, damage);
  }
  queryResult = r = core.Init(true);
  if (result::Failed(r)) {
    // The engine cannot open a catalog that an index run holds; any other
    // failure is the catalog's own.
    if (r == result::CatalogUnavailable) {
      return fail(kExitNoCatalog, "cannot open the catalog (" + HexCode(r) +
                                      "): it is being built or cannot be read");
    }
    return fail(kExitFailed, "cannot open the catalog (" + HexCode(r) + ")");
  }

  std::int32_t dateMode = 0, days = 0;
  if (options.newer) dateMode = kDateNewer, days = *options.newer;
  if (options.older) dateMode = kDateOlder, days = *options.older;
  const std::string query = JoinWords(words);
  queryResult = r = core.InitSearchEx(query.c_str(), options.where.c_str(), options.distance,
                                      !options.apart, dateMode, days);
  if (!result::Failed(r)) r = core.ExecuteSearch();

  if (queryResult == result::WordNotFound) {
    return fail(kExitNo,
                std::string("the word '") + core.wrongSearchWord() + "' is not in the catalog");
  }
  if (queryResult == result::NoSearchWord) {
    return fail(kExitNo, "the query has no required word that is in the catalog");
  }
  if (result::Failed(r)) return fail(kExitFailed, "the search failed (" + HexCode(r) + ")");

  if (json) {
    WriteJson(io, core, r, queryResult);
  } else if (options.format == SearchOptions::Format::Html) {
    io.out << core.CreatePageText(options.page);
  } else {
    WriteText(io, core);
  }
  return kExitOk;
}

}  // namespace quorvan::cli
