// Query latency over a generated catalog of 50,000 documents: query setup plus
// execution (the merge, the checks including each hit's file look-up, the
// ranking). The catalog is built once per run in a temporary folder through
// the store APIs: a vocabulary of 30,000 words drawn with Zipf frequencies,
// 30 to 150 tokens per document, one small file per document.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "GeneratedCatalog.h"
#include "core/EngineCore.h"

namespace {

using quorvan::EngineCore;

constexpr std::uint32_t kDocuments = 50000;
constexpr std::uint32_t kVocabulary = 30000;
constexpr std::uint32_t kFolders = 100;

class Corpus {
 public:
  static Corpus& Get() {
    static Corpus corpus;
    return corpus;
  }
  EngineCore& core() { return scratch_.core(); }
  bool ok() const { return ok_; }

 private:
  Corpus() : scratch_("quorvan-search-bench") { ok_ = scratch_.ready() && Build(); }

  bool Build() {
    EngineCore& core = scratch_.core();
    if (core.Init(false) != quorvan::result::Ok) return false;
    bench::ZipfDocuments documents(core, kVocabulary, 30, 150);
    const bench::fs::path docs = scratch_.data() / "docs";
    for (std::uint32_t f = 0; f < kFolders; ++f)
      bench::fs::create_directories(docs / std::to_string(f));
    for (std::uint32_t id = 0; id < kDocuments; ++id) {
      const std::string folder = std::to_string(id % kFolders);
      const std::string name = "d" + std::to_string(id) + ".txt";
      std::ofstream(docs / folder / name) << "text";
      if (!documents.Add("Q:\\docs\\" + folder + "\\" + name)) return false;
    }
    if (core.Save() != quorvan::result::Ok || core.Init(true) != quorvan::result::Ok) return false;
    bench::WaitUntilFoldersSettle();
    return true;
  }

  bench::ScratchCatalog scratch_;
  bool ok_ = false;
};

void BM_Query(benchmark::State& state, const char* query, std::uint32_t distance) {
  Corpus& corpus = Corpus::Get();
  if (!corpus.ok()) {
    state.SkipWithError("catalog could not be built");
    return;
  }
  EngineCore& core = corpus.core();
  for (auto _ : state) {
    if (core.InitSearchEx(query, "", distance, true, 0, 0) != quorvan::result::Ok ||
        core.ExecuteSearch() != quorvan::result::Ok) {
      state.SkipWithError("query failed");
      return;
    }
    benchmark::DoNotOptimize(core.hitCount());
  }
  state.counters["hits"] = core.hitCount();
}

void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(BM_Query, rare_word, "w20000", 0)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Query, common_word_limit, "w0", 0)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Query, two_required, "w100 w120", 0)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Query, three_required, "w100 w120 w140", 0)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Query, one_excluded, "w100 -w3", 0)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Query, distance_5, "w20 w30", 5)->Apply(Configure);

}  // namespace
