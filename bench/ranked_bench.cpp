// Ranked top-200 latency: the ranked search (search/RankedSearch.h: every
// matching document ranked, the best 200 kept) for one, two and three words,
// next to the engine's first-found search and SQLite FTS5's
// `ORDER BY rank LIMIT 200` over the same documents (both of the ranking ones
// rank every match). The catalog is built once per run in a temporary folder
// through the store APIs: a vocabulary of 30,000 words drawn with Zipf
// frequencies, 30 to 150 tokens per document; the FTS5 table holds the same
// documents as text, one row each.
//
//   ranked_bench                                  # 100,000 documents
//   QUORVAN_RANKED_DOCS=1000000 QUORVAN_RANKED_FTS=0 ranked_bench
//                                                 # a million, FTS5 left out
//
// The documents share 1000 small files (document i names file i % 1000), so
// that the files the searches check exist without a million of them on disk.

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "GeneratedCatalog.h"
#include "core/EngineCore.h"
#include "search/RankedSearch.h"
#include "store/Dictionary.h"

namespace {

using quorvan::EngineCore;

constexpr std::uint32_t kVocabulary = 30000;
constexpr std::uint32_t kFiles = 1000;
constexpr std::uint32_t kLimit = 200;

std::uint32_t EnvNumber(const char* name, std::uint32_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<std::uint32_t>(std::atol(text)) : fallback;
}

class Corpus {
 public:
  static Corpus& Get() {
    static Corpus corpus;
    return corpus;
  }
  EngineCore& core() { return scratch_.core(); }
  sqlite3* fts() { return fts_; }
  bool ok() const { return ok_; }

  ~Corpus() {
    if (fts_ != nullptr) sqlite3_close(fts_);
  }

 private:
  Corpus() : scratch_("quorvan-ranked-bench") {
    if (!scratch_.ready()) return;
    if (EnvNumber("QUORVAN_RANKED_FTS", 1) != 0) {
      const std::string path = (scratch_.root() / "fts5.db").string();
      if (sqlite3_open(path.c_str(), &fts_) != SQLITE_OK ||
          sqlite3_exec(fts_,
                       "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                       "CREATE VIRTUAL TABLE docs USING fts5(body);",
                       nullptr, nullptr, nullptr) != SQLITE_OK) {
        return;
      }
    }
    ok_ = Build(EnvNumber("QUORVAN_RANKED_DOCS", 100000));
    if (ok_ && fts_ != nullptr) {
      ok_ = sqlite3_exec(fts_, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
  }

  bool Build(std::uint32_t count) {
    EngineCore& core = scratch_.core();
    if (core.Init(false) != quorvan::result::Ok) return false;
    bench::ZipfDocuments documents(core, kVocabulary, 30, 150);
    bench::fs::create_directories(scratch_.data() / "docs");
    for (std::uint32_t f = 0; f < kFiles; ++f) {
      std::ofstream(scratch_.data() / "docs" / ("d" + std::to_string(f) + ".txt")) << "text";
    }
    sqlite3_stmt* insert = nullptr;
    if (fts_ != nullptr && sqlite3_prepare_v2(fts_, "INSERT INTO docs(rowid, body) VALUES(?, ?)",
                                              -1, &insert, nullptr) != SQLITE_OK) {
      return false;
    }
    std::vector<std::uint32_t> ranks;
    std::string text;
    for (std::uint32_t id = 0; id < count; ++id) {
      const std::string path = "Q:\\docs\\d" + std::to_string(id % kFiles) + ".txt";
      if (!documents.Add(path, fts_ != nullptr ? &ranks : nullptr)) return false;
      if (insert == nullptr) continue;
      text.clear();
      for (std::uint32_t r : ranks) text += "w" + std::to_string(r) + " ";
      sqlite3_bind_int64(insert, 1, id + 1);
      sqlite3_bind_text(insert, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) return false;
      sqlite3_reset(insert);
    }
    if (insert != nullptr) sqlite3_finalize(insert);
    if (core.Save() != quorvan::result::Ok || core.Init(true) != quorvan::result::Ok) return false;
    bench::WaitUntilFoldersSettle();
    return true;
  }

  bench::ScratchCatalog scratch_;
  sqlite3* fts_ = nullptr;
  bool ok_ = false;
};

std::vector<std::string> Words(const char* query) {
  std::vector<std::string> words;
  std::istringstream split(query);
  for (std::string word; split >> word;) words.push_back(word);
  return words;
}

void BM_Ranked(benchmark::State& state, const char* query) {
  Corpus& corpus = Corpus::Get();
  if (!corpus.ok()) return state.SkipWithError("the corpus could not be built");
  quorvan::RankedQuery ranked;
  for (const std::string& word : Words(query)) {
    const quorvan::DictEntry* entry = corpus.core().dictionary()->FindOrInsert(
        word.c_str(), quorvan::HashWord(word.c_str()), false);
    if (entry == nullptr) return state.SkipWithError("a query word is not in the catalog");
    quorvan::QueryItem item;
    item.terms.push_back({word, {entry}});
    ranked.items.push_back(item);
  }
  quorvan::RankedSearch search(corpus.core().catalog());
  for (auto _ : state) {
    if (search.Run(ranked, kLimit) != quorvan::result::Ok) {
      return state.SkipWithError("the search failed");
    }
    benchmark::DoNotOptimize(search.total());
  }
  state.counters["matches"] = search.total();
  state.counters["shown"] = static_cast<double>(search.hits().size());
}

void BM_FirstFound(benchmark::State& state, const char* query) {
  Corpus& corpus = Corpus::Get();
  if (!corpus.ok()) return state.SkipWithError("the corpus could not be built");
  EngineCore& core = corpus.core();
  for (auto _ : state) {
    if (core.InitSearchEx(query, "", 0, true, 0, 0) != quorvan::result::Ok ||
        core.ExecuteSearch() != quorvan::result::Ok) {
      return state.SkipWithError("the search failed");
    }
    benchmark::DoNotOptimize(core.hitCount());
  }
  state.counters["shown"] = core.hitCount();
}

void BM_Fts5(benchmark::State& state, const char* query) {
  Corpus& corpus = Corpus::Get();
  if (!corpus.ok()) return state.SkipWithError("the corpus could not be built");
  if (corpus.fts() == nullptr) return state.SkipWithError("FTS5 left out");
  std::string match;
  for (const std::string& word : Words(query)) match += (match.empty() ? "" : " AND ") + word;
  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(corpus.fts(),
                         "SELECT rowid FROM docs WHERE docs MATCH ? ORDER BY rank LIMIT 200", -1,
                         &select, nullptr) != SQLITE_OK) {
    return state.SkipWithError(sqlite3_errmsg(corpus.fts()));
  }
  long rows = 0;
  for (auto _ : state) {
    sqlite3_bind_text(select, 1, match.c_str(), -1, SQLITE_STATIC);
    rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) ++rows;
    sqlite3_reset(select);
  }
  sqlite3_finalize(select);
  state.counters["shown"] = static_cast<double>(rows);
}

void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

// w0 is in nearly every document, w50 in about one in six, w80 and w20 rarer
// and commoner.
#define QUERIES(bench)                                                \
  BENCHMARK_CAPTURE(bench, one_common_w0, "w0")->Apply(Configure);    \
  BENCHMARK_CAPTURE(bench, one_w50, "w50")->Apply(Configure);         \
  BENCHMARK_CAPTURE(bench, two_w50_w80, "w50 w80")->Apply(Configure); \
  BENCHMARK_CAPTURE(bench, three_w20_w50_w80, "w20 w50 w80")->Apply(Configure);

QUERIES(BM_Ranked)
QUERIES(BM_FirstFound)
QUERIES(BM_Fts5)

}  // namespace
