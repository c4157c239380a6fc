// `quorvan search`: one query through the engine's three search steps, the
// hits written as text, as the HTML result page or as one JSON object.

#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <utility>

#include "app/SearchStatus.h"
#include "cli/Commands.h"
#include "cli/QueryWords.h"
#include "cli/SearchRun.h"
#include "cli/Snippet.h"
#include "cli/TerminalText.h"
#include "core/EngineCore.h"
#include "platform/Paths.h"
#include "search/Division.h"
#include "settings/SettingsFile.h"

namespace quorvan::cli {

namespace {

// Appends `value` in decimal, as %u writes it.
void AppendNumber(std::string& out, std::uint32_t value) {
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// The hits as text, written a few pages of memory at a time: a stream
// insertion per field costs more than the search itself, and one string of
// all the hits would touch (and fault in) fresh memory for every line.
// `snippets`: one per hit, written under its words with the words
// highlighted when the output is a terminal; null: none.
void WriteText(CliIo& io, const SearchRun& run, const std::vector<Snippet>* snippets) {
  constexpr std::size_t kChunk = 16 * 1024;
  std::string text;
  text.reserve(kChunk + 1024);
  const auto writeOut = [&io, &text] {
    io.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  };
  const auto& hits = run.hits();
  const auto hitCount = static_cast<std::uint32_t>(hits.size());
  if (hitCount > 0) text += "rank  density  words  path\n";
  // The words' counts close each hit; their names are the same for every hit.
  std::vector<std::uint32_t> shownWords;
  std::vector<std::string> wordNames;
  const std::vector<PageQueryWord> words = run.words();
  for (std::uint32_t k = 0; k < words.size(); ++k) {
    if (words[k].excluded) continue;
    shownWords.push_back(k);
    wordNames.push_back(TerminalText(words[k].text));
  }
  std::uint32_t rank = 0;
  for (const auto& hit : hits) {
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
    if (snippets != nullptr && rank <= snippets->size()) {
      text += "    ";
      AppendTerminalSnippet(text, (*snippets)[rank - 1], io.terminal);
      text += '\n';
    }
    if (text.size() >= kChunk) writeOut();
  }
  char tail[160];
  const double seconds = run.searchTime() * 0.001;
  if (run.query().firstFound && hitCount >= run.limit() && hitCount > 0) {
    // The engine's search stops at HitsPerPage x HitPages hits; more documents may match.
    std::snprintf(tail, sizeof tail,
                  "%u documents shown (the limit; more may match) in %.3f seconds\n", hitCount,
                  seconds);
  } else if (run.total() > hitCount) {
    std::snprintf(tail, sizeof tail, "%u documents found (the best %u shown) in %.3f seconds\n",
                  run.total(), hitCount, seconds);
  } else {
    std::snprintf(tail, sizeof tail, "%u documents found in %.3f seconds\n", hitCount, seconds);
  }
  text += tail;
  writeOut();
}

// The one JSON object of --json. `error` is empty when the search ran; else it
// says why the command failed, as its stderr line does, beside the exit code.
// "total" (ranked searches only): the number of matching documents.
// `snippets`: one per hit, as its "snippet", "marks" and "snippetKind"; null: none.
void WriteJson(CliIo& io, const SearchRun& run, Result r, Result queryResult,
               const std::vector<Snippet>* snippets = nullptr, const std::string& error = "",
               int exitCode = kExitOk) {
  nlohmann::ordered_json hits = nlohmann::ordered_json::array();
  const std::size_t wordCount = run.words().size();
  for (const auto& hit : run.hits()) {
    nlohmann::ordered_json counts = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < wordCount; ++k) counts.push_back(hit->counts[k]);
    hits.push_back({
        {"id", hit->record != nullptr ? hit->record->documentId : 0},
        {"path", TextForJson(hit->path != nullptr ? hit->path : "")},
        {"wordCount", hit->record != nullptr ? hit->record->wordCount : 0},
        {"excerpt", TextForJson(hit->record != nullptr ? hit->record->excerpt : "")},
        {"counts", counts},
        {"density", HitDensity(*hit)},
    });
    if (snippets != nullptr && hits.size() <= snippets->size()) {
      AddSnippetFields(hits.back(), (*snippets)[hits.size() - 1]);
    }
  }
  nlohmann::ordered_json object = {
      {"result", r},
      {"status", SearchStatus(queryResult)},
      {"wrongWord", TextForJson(run.wrongWord())},
      {"searchMs", run.searchTime()},
  };
  if (!run.query().firstFound) object["total"] = run.total();
  object["hits"] = hits;
  if (!error.empty()) {
    object["error"] = TextForJson(error);
    object["exitCode"] = exitCode;
  }
  io.out << object.dump(2) << "\n";
}

// Says so on stderr when the division's bounds are read otherwise than
// written: the 20 characters query setup reads of a division.
void WarnOfAdjustedDivision(CliIo& io, const std::string& where) {
  if (where.empty()) return;
  const std::string text = SettingsFile::ReadString(SettingsFile::GetSettingsPath(), "Divisions",
                                                    where.c_str(), "0 100", 20);
  const Division division = ReadDivision(text);
  if (division.Adjusted()) {
    io.err << "quorvan: search: warning: division '" << TerminalSettingsText(where) << "' is '"
           << TerminalSettingsText(text) << "' (bounds reversed or outside 0..100); it is read as '"
           << division.ReadAs() << "'\n";
  }
}

// The exit code and the stderr line of a search that ended short of its hits.
std::pair<int, std::string> FailureOf(const SearchRun& run, const SearchOutcome& outcome) {
  using Kind = SearchOutcome::Kind;
  const std::string code = EngineCodeText(outcome.result);
  switch (outcome.kind) {
    case Kind::kOk: break;
    case Kind::kTooManyWords: return {kExitUsage, outcome.detail};
    case Kind::kBadQuery: return {kExitUsage, TerminalText(outcome.detail)};
    case Kind::kNoDivision:
      return {kExitUsage, "--where: " + TerminalSettingsText(NoDivisionSentence(
                                            run.query().where, outcome.divisions, " "))};
    case Kind::kNoCatalog: {
      std::string message = "no catalog in " + TerminalText(outcome.detail);
#ifndef _WIN32
      message += " (" + TerminalText(platform::NativePath(outcome.detail)) + ")";
#endif
      return {kExitNoCatalog, message + "; run quorvan index"};
    }
    case Kind::kDamaged: return {kExitFailed, TerminalText(outcome.detail)};
    case Kind::kHeld:
      return {kExitNoCatalog,
              "cannot open the catalog (" + code + "): it is being built or cannot be read"};
    case Kind::kOpenFailed: return {kExitFailed, "cannot open the catalog (" + code + ")"};
    case Kind::kWordNotFound:
      return {kExitNo, "the word '" + TerminalText(outcome.detail) + "' is not in the catalog"};
    case Kind::kNoSearchWord:
      return {kExitNo, "the query has no required word that is in the catalog"};
    case Kind::kSearchFailed: return {kExitFailed, "the search failed (" + code + ")"};
  }
  return {kExitOk, ""};
}

}  // namespace

int SearchCommand(CliIo& io, const SearchOptions& options) {
  SearchQuery query = options.query;
  // A division is named as the settings file spells it.
  SettingsText where = SettingsTextFromTerminal(query.where);
  query.where = std::move(where.text);
  query.words = QueryWordsOf(options.words);
  SearchRun run(std::move(query));
  const bool json = options.format == SearchOptions::Format::Json;
  // The line on stderr and, with --json, the same words in the JSON object.
  const auto fail = [&io, &run, json](const SearchOutcome& outcome, int exitCode,
                                      const std::string& message) {
    if (json) WriteJson(io, run, outcome.result, outcome.queryResult, nullptr, message, exitCode);
    io.err << "quorvan: search: " << message << "\n";
    return exitCode;
  };
  if (!where.ok()) return fail(SearchOutcome{}, kExitUsage, "--where: " + where.problem);

  SearchOutcome outcome = run.Check();
  if (outcome.ok()) {
    WarnOfAdjustedDivision(io, run.query().where);
    outcome = run.Run();
  }
  if (!outcome.ok()) {
    const auto [exitCode, message] = FailureOf(run, outcome);
    return fail(outcome, exitCode, message);
  }
  // Each shown hit's document is read again for its snippet.
  std::vector<Snippet> snippets;
  const bool withSnippets = options.snippets && options.format != SearchOptions::Format::Html;
  if (withSnippets) snippets = SnippetsOfHits(run, 0, run.hits().size());
  if (json) {
    WriteJson(io, run, outcome.result, outcome.queryResult, withSnippets ? &snippets : nullptr);
  } else if (options.format == SearchOptions::Format::Html) {
    // The engine's page is text of the engine (Windows-1252 words and
    // excerpts, file names as the file system spells them): on POSIX it is
    // written in the terminal's UTF-8.
#ifdef _WIN32
    io.out << run.PageText(options.page);
#else
    io.out << EngineTextAsUtf8(run.PageText(options.page));
#endif
  } else {
    WriteText(io, run, withSnippets ? &snippets : nullptr);
  }
  return kExitOk;
}

}  // namespace quorvan::cli
