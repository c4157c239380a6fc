// `quorvan search`: one query through the engine's three search steps, the
// hits written as text, as the HTML result page or as one JSON object.

#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/SearchStatus.h"
#include "cli/Commands.h"
#include "core/EngineCore.h"
#include "base/Utf8.h"
#include "base/Windows1252.h"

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

void WriteText(CliIo& io, const EngineCore& core) {
  std::uint32_t rank = 0;
  for (const auto& hit : core.hits()) {
    ++rank;
    const std::uint32_t words = hit->record != nullptr ? hit->record->wordCount : 0;
    char head[64];
    std::snprintf(head, sizeof head, "%u  %.4f  %u  ", rank, HitDensity(*hit),
                  words);
    io.out << head << (hit->path != nullptr ? hit->path : "") << "\n";
    io.out << "    " << (hit->record != nullptr ? hit->record->excerpt : "") << "\n    ";
    for (std::uint32_t k = 0; k < core.queryWordCount(); ++k) {
      if (core.queryWordExcluded(k)) continue;
      io.out << core.QueryWordText(k) << "(" << hit->counts[k] << ") ";
    }
    io.out << "\n";
  }
  char tail[96];
  std::snprintf(tail, sizeof tail, "%u documents found in %.3f seconds\n", core.hitCount(),
                core.searchTime() * 0.001);
  io.out << tail;
}

void WriteJson(CliIo& io, const EngineCore& core, Result r, Result queryResult) {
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
  const nlohmann::ordered_json object = {
      {"result", r},
      {"status", SearchStatus(queryResult)},
      {"wrongWord", TextForJson(core.wrongSearchWord())},
      {"searchMs", core.searchTime()},
      {"hits", hits},
  };
  io.out << object.dump(2) << "\n";
}

}  // namespace

std::string TextForJson(const std::string& bytes) {
  return IsValidUtf8(bytes) ? bytes : Windows1252ToUtf8(bytes);
}

int SearchCommand(CliIo& io, const SearchOptions& options) {
  const bool json = options.format == SearchOptions::Format::Json;
  EngineCore core;
  Result r = core.Init(true);
  Result queryResult = r;
  if (result::Failed(r)) {
    if (json) WriteJson(io, core, r, queryResult);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(r));
    io.err << "quorvan: search: cannot open the catalog (" << code << ")"
           << (r == result::CatalogUnavailable ? ": it is being built or cannot be read" : "")
           << "\n";
    return kExitUnavailable;
  }

  std::int32_t dateMode = 0, days = 0;
  if (options.newer) dateMode = kDateNewer, days = *options.newer;
  if (options.older) dateMode = kDateOlder, days = *options.older;
  const std::string query = JoinWords(options.words);
  queryResult = r = core.InitSearchEx(query.c_str(), options.where.c_str(), options.distance,
                                      !options.apart, dateMode, days);
  if (!result::Failed(r)) r = core.ExecuteSearch();

  if (json) {
    WriteJson(io, core, r, queryResult);
  } else if (!result::Failed(r)) {
    if (options.format == SearchOptions::Format::Html) {
      io.out << core.CreatePageText(options.page);
    } else {
      WriteText(io, core);
    }
  }

  if (queryResult == result::WordNotFound) {
    io.err << "quorvan: search: the word '" << core.wrongSearchWord()
           << "' is not in the catalog\n";
    return kExitFailed;
  }
  if (queryResult == result::NoSearchWord) {
    io.err << "quorvan: search: the query has no required word that is in the catalog\n";
    return kExitUnavailable;
  }
  if (result::Failed(r)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(r));
    io.err << "quorvan: search: the search failed (" << code << ")\n";
    return kExitUnavailable;
  }
  return kExitOk;
}

}  // namespace quorvan::cli
