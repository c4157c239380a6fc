#include "cli/SearchRun.h"

#include <cstdio>

#include "cli/CatalogCheck.h"
#include "cli/Commands.h"
#include "search/SearchResult.h"
#include "settings/SettingsFile.h"

namespace quorvan::cli {

namespace {

SearchOutcome Ended(SearchOutcome::Kind kind, std::string detail = "") {
  SearchOutcome outcome;
  outcome.kind = kind;
  outcome.detail = std::move(detail);
  return outcome;
}

std::string Joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined += separator;
    joined += word;
  }
  return joined;
}

}  // namespace

SearchOutcome OpenCatalog(EngineCore& core, DamageCheck damageCheck) {
  using Kind = SearchOutcome::Kind;
  const std::string missing = MissingCatalog();
  if (!missing.empty()) {
    SearchOutcome outcome = Ended(Kind::kNoCatalog, missing);
    outcome.result = outcome.queryResult = result::CatalogUnavailable;
    return outcome;
  }
  // Damage the loaders would forgive gives hits from the wrong documents or
  // none at all: it is said instead of searched around. Checked before the
  // open, which would make an empty word index afresh.
  if (damageCheck == DamageCheck::kCheck) {
    const Status sound =
        CheckCatalogAtOpen(SettingsFile::GetCatalogFolder(SettingsFile::GetSettingsPath()));
    if (!sound.ok()) {
      SearchOutcome outcome = Ended(Kind::kDamaged, sound.message());
      outcome.result = outcome.queryResult = result::CatalogUnavailable;
      return outcome;
    }
  }
  SearchOutcome outcome;
  outcome.result = outcome.queryResult = core.Init(true);
  if (result::Failed(outcome.result)) {
    // The engine cannot open a catalog that an index run holds; any other
    // failure is the catalog's own.
    outcome.kind = outcome.result == result::CatalogUnavailable ? Kind::kHeld : Kind::kOpenFailed;
  }
  return outcome;
}

Status CheckWordLimit(std::size_t count) {
  if (count <= kMaxQueryWords) return Status::Ok();
  return Status::Error("the query has " + std::to_string(count) + " words; at most " +
                       std::to_string(kMaxQueryWords) +
                       " can be searched (excluded words count too)");
}

std::string NoDivisionSentence(const std::string& where, const std::vector<std::string>& divisions,
                               std::string_view separator) {
  return "no division '" + where + "' in the Divisions section; defined: " +
         (divisions.empty() ? std::string("none") : Joined(divisions, separator));
}

std::string EngineCodeText(Result code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

SearchOutcome SearchRun::Check() const {
  using Kind = SearchOutcome::Kind;
  const Status wordLimit = CheckWordLimit(query_.words.size());
  if (!wordLimit.ok()) return Ended(Kind::kTooManyWords, wordLimit.message());
  if (!query_.where.empty()) {
    std::vector<std::string> names = DivisionNames();
    if (!HasName(names, query_.where)) {
      SearchOutcome outcome = Ended(Kind::kNoDivision);
      outcome.divisions = std::move(names);
      return outcome;
    }
  }
  return {};
}

SearchOutcome SearchRun::Run() {
  using Kind = SearchOutcome::Kind;
  SearchOutcome outcome = OpenCatalog(core_, DamageCheck::kCheck);
  if (!outcome.ok()) return outcome;

  const std::string text = Joined(query_.words, " ");
  outcome.result = outcome.queryResult =
      core_.InitSearchEx(text.c_str(), query_.where.c_str(), query_.distance, !query_.apart,
                         static_cast<std::int32_t>(query_.dateMode), query_.days);
  if (!result::Failed(outcome.result)) outcome.result = core_.ExecuteSearch();

  if (outcome.queryResult == result::WordNotFound) {
    outcome.kind = Kind::kWordNotFound;
    outcome.detail = core_.wrongSearchWord();
  } else if (outcome.queryResult == result::NoSearchWord) {
    outcome.kind = Kind::kNoSearchWord;
  } else if (result::Failed(outcome.result)) {
    outcome.kind = Kind::kSearchFailed;
  }
  return outcome;
}

}  // namespace quorvan::cli
