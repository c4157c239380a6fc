/*
 * Carries one query from its checks to its results, for either the ranked search or the engine's
 * first-found search. Check looks only at the query (its word count and division name) and never
 * touches the catalog. Run then opens the catalog through OpenCatalog and either builds and runs a
 * ranked query or hands the joined plain words to the engine's setup and search. The accessors
 * branch on query_.firstFound the same way, reading from core_ or from the ranked search and the
 * per-word vectors that RunRanked fills. Every ending is reported as a SearchOutcome kind, with
 * the engine codes beside it.
 */
#include "cli/SearchRun.h"

#include <algorithm>
#include <cstdio>

#include "cli/CatalogCheck.h"
#include "cli/Commands.h"
#include "search/Division.h"
#include "search/QueryTerms.h"
#include "search/SearchResult.h"
#include "settings/SettingsFile.h"
#include "store/Dictionary.h"

namespace quorvan::cli {

namespace {

// Leaves result and queryResult at their Ok defaults; callers that ended on an engine code set
// them afterwards.
SearchOutcome Ended(SearchOutcome::Kind kind, std::string detail = "") {
  SearchOutcome outcome;
  outcome.kind = kind;
  outcome.detail = std::move(detail);
  return outcome;
}

// Puts the separator only between words: {"a", "b"} with " " gives "a b", and an empty list gives
// "".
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
    // Both codes are set so that a JSON report's result and status agree, even though the engine
    // never ran.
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
  // On success the kind stays kOk and both fields hold the open's code, which Run carries forward
  // into the search's outcome.
  outcome.result = outcome.queryResult = core.Init(true);
  if (result::Failed(outcome.result)) {
    // The engine cannot open a catalog that an index run holds; any other
    // failure is the catalog's own.
    outcome.kind = outcome.result == result::CatalogUnavailable ? Kind::kHeld : Kind::kOpenFailed;
  }
  return outcome;
}

Status CheckWordLimit(std::size_t count) {
  // A count equal to kMaxQueryWords still passes; one more fails.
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
  // Eight zero-padded uppercase hex digits: a code of 255 prints as 0x000000FF. The 10 characters
  // and the terminator fit the 16-byte buffer.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

namespace {

// How the result page names a query item: a plain word as the catalog stores
// it (as the engine names its query words); a prefix, a word with its
// accented forms or a phrase as typed.
std::string ItemText(const QueryItem& item, const Dictionary& dictionary) {
  // Only a single-term item with exactly one dictionary entry and no '*' counts as a plain word
  // and takes the stored text; a prefix, or a term matching several accented forms, keeps the
  // typed text.
  if (item.terms.size() == 1) {
    const QueryTerm& term = item.terms[0];
    if (term.entries.size() == 1 && term.text.find('*') == std::string::npos) {
      const char* text = dictionary.WordText(term.entries[0]->wordOffset);
      return text != nullptr ? text : "";
    }
    return term.text;
  }
  // A phrase joins its terms' typed texts with single blanks inside quotes: the terms harbour and
  // boats give "harbour boats".
  std::string phrase = "\"";
  for (const QueryTerm& term : item.terms) {
    if (phrase.size() > 1) phrase += ' ';
    phrase += term.text;
  }
  return phrase + '"';
}

}  // namespace

SearchOutcome SearchRun::Check() const {
  using Kind = SearchOutcome::Kind;
  // The engine's search takes the tokens' plain words; the ranked search
  // counts the words of its terms as it builds them.
  const Status wordLimit = CheckWordLimit(query_.firstFound ? PlainQueryWords(query_.words).size()
                                                            : query_.words.size());
  if (!wordLimit.ok()) return Ended(Kind::kTooManyWords, wordLimit.message());
  // An empty where means whole documents, so no division name is looked up.
  if (!query_.where.empty()) {
    std::vector<std::string> names = DivisionNames();
    if (!HasName(names, query_.where)) {
      SearchOutcome outcome = Ended(Kind::kNoDivision);
      // The defined names travel with the outcome so the front end can list them in
      // NoDivisionSentence.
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

  // The ranked path sets the outcome's codes and kind itself.
  if (!query_.firstFound) {
    RunRanked(outcome);
    return outcome;
  }
  // The engine splits its query at blanks, so the tokens' plain words are joined by single blanks.
  const std::string text = Joined(PlainQueryWords(query_.words), " ");
  outcome.result = outcome.queryResult =
      core_.InitSearchEx(text.c_str(), query_.where.c_str(), query_.distance, !query_.apart,
                         static_cast<std::int32_t>(query_.dateMode), query_.days);
  // The search runs only when the setup did not fail; queryResult keeps the setup's code while
  // result takes the search's.
  if (!result::Failed(outcome.result)) outcome.result = core_.ExecuteSearch();

  // The setup's code is tested before the overall failure, so a missing word or a query without a
  // required word is reported as such rather than as a failed search.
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

void SearchRun::RunRanked(SearchOutcome& outcome) {
  using Kind = SearchOutcome::Kind;
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  RankedQuery query;
  QueryTermOptions options;
  options.accentForms = query_.accentForms;
  const QueryTermsOutcome built =
      BuildRankedQuery(*core_.dictionary(), query_.words, options, &query);
  using TermsKind = QueryTermsOutcome::Kind;
  switch (built.kind) {
    case TermsKind::kOk: break;
    case TermsKind::kWordNotFound:
      // As the engine's query setup reports it.
      outcome.result = outcome.queryResult = result::WordNotFound;
      outcome.kind = Kind::kWordNotFound;
      outcome.detail = wrongWord_ = built.word;
      return;
    case TermsKind::kNoRequiredItem:
      outcome.result = outcome.queryResult = result::NoSearchWord;
      outcome.kind = Kind::kNoSearchWord;
      return;
    case TermsKind::kOutOfMemory:
      outcome.result = outcome.queryResult = result::OutOfMemory;
      outcome.kind = Kind::kSearchFailed;
      return;
    case TermsKind::kPrefixTooBroad:
    case TermsKind::kWordTooLong:
    case TermsKind::kTooManyTerms:
      // The result codes stay Ok here; only the sentence from BuildRankedQuery says what was
      // wrong.
      outcome.kind = Kind::kBadQuery;
      outcome.detail = built.Sentence();
      return;
  }
  const Dictionary& dictionary = *core_.dictionary();
  // wordTexts_ and wordExcluded_ grow in step, one entry per item, so words() can pair them by
  // index. Excluded items get a name but add no marked words.
  for (const QueryItem& item : query.items) {
    wordTexts_.push_back(ItemText(item, dictionary));
    wordExcluded_.push_back(item.excluded);
    if (item.excluded) continue;
    for (const QueryTerm& term : item.terms) {
      // Every dictionary entry of a term is marked, so a prefix marks all the words it matched and
      // an accent-free word marks its accented forms.
      for (const DictEntry* entry : term.entries) {
        const char* word = dictionary.WordText(entry->wordOffset);
        if (word != nullptr) markedWords_.emplace_back(word);
      }
    }
  }
  query.distance = query_.distance;
  query.apart = query_.apart;
  if (!query_.where.empty()) {
    // Reads the bounds with the same default and 20-character limit that WarnOfAdjustedDivision
    // uses, so the warning describes the bounds actually searched.
    const Division division = ReadDivision(
        SettingsFile::ReadString(settingsPath, "Divisions", query_.where.c_str(), "0 100", 20));
    query.divisionFrom = division.from;
    query.divisionTo = division.to;
  }
  query.dateMode = static_cast<RankedDateMode>(query_.dateMode);
  query.days = query_.days;
  // The limit is kept because limit(), hitsPerPage() and PageText read it after the run.
  hitLimit_ = ReadHitLimit(settingsPath);
  outcome.result = ranked_.Run(query, hitLimit_.maximumHits);
  if (result::Failed(outcome.result)) outcome.kind = Kind::kSearchFailed;
}

const std::vector<std::unique_ptr<SearchResult>>& SearchRun::hits() const {
  return query_.firstFound ? core_.hits() : ranked_.hits();
}

std::uint32_t SearchRun::total() const {
  return query_.firstFound ? core_.hitCount() : ranked_.total();
}

std::uint32_t SearchRun::limit() const {
  return query_.firstFound ? core_.maximumHits() : hitLimit_.maximumHits;
}

std::uint32_t SearchRun::searchTime() const {
  return query_.firstFound ? core_.searchTime() : ranked_.searchTime();
}

const char* SearchRun::wrongWord() const {
  return query_.firstFound ? core_.wrongSearchWord() : wrongWord_.c_str();
}

std::vector<PageQueryWord> SearchRun::words() const {
  std::vector<PageQueryWord> words;
  if (query_.firstFound) {
    for (std::uint32_t k = 0; k < core_.queryWordCount(); ++k) {
      words.push_back({core_.QueryWordText(k), core_.queryWordExcluded(k)});
    }
  } else {
    for (std::size_t k = 0; k < wordTexts_.size(); ++k) {
      words.push_back({wordTexts_[k].c_str(), wordExcluded_[k]});
    }
  }
  return words;
}

std::int32_t SearchRun::hitsPerPage() const {
  return query_.firstFound ? core_.hitsPerPage() : hitLimit_.hitsPerPage;
}

// The ranked path returns the texts collected in RunRanked. The first-found path gathers the
// engine's non-excluded query words, skipping any word without text.
std::vector<std::string> SearchRun::MarkedWords() const {
  if (!query_.firstFound) return markedWords_;
  std::vector<std::string> words;
  for (std::uint32_t k = 0; k < core_.queryWordCount(); ++k) {
    const char* text = core_.QueryWordText(k);
    if (!core_.queryWordExcluded(k) && text != nullptr) words.emplace_back(text);
  }
  return words;
}

std::string SearchRun::PageText(std::int32_t pageNo) const {
  if (query_.firstFound) return core_.CreatePageText(pageNo);
  // The ranked page is built from the same words, hits, page size and timing that the run's
  // accessors report.
  PageInput input;
  input.words = words();
  input.hits = ranked_.hits();
  input.hitsPerPage = hitLimit_.hitsPerPage;
  input.searchTimeMs = ranked_.searchTime();
  return RenderResultPage(input, pageNo);
}

}  // namespace quorvan::cli
