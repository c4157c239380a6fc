// Query latency over a generated catalog of 50,000 documents: query setup plus
// execution (the merge, the checks including each hit's file look-up, the
// ranking). The catalog is built once per run in a temporary folder through
// the store APIs: a vocabulary of 30,000 words drawn with Zipf frequencies,
// 30 to 150 tokens per document, one small file per document.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/EngineCore.h"
#include "platform/Environment.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"
#include "store/Dictionary.h"

namespace {

namespace fs = std::filesystem;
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
  EngineCore& core() { return *core_; }
  bool ok() const { return ok_; }

  ~Corpus() {
    core_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

 private:
  Corpus() {
    std::random_device seed;
    root_ = fs::temp_directory_path() / ("quorvan-search-bench-" + std::to_string(seed()));
    const fs::path data = root_ / "data";
    fs::create_directories(data / "catalog");
    quorvan::platform::WriteEnvironmentVariable("QUORVAN_PREFIX",
                                                (root_ / "prefix").string().c_str());
    const quorvan::Status mapped = quorvan::platform::MapDrive('q', data.string());
    if (!mapped.ok()) {
      std::fprintf(stderr, "cannot map drive Q: %s\n", mapped.message().c_str());
      return;
    }
    quorvan::platform::WriteEnvironmentVariable("windir", "Q:\\");
    const std::string settings = quorvan::SettingsFile::GetSettingsPath();
    quorvan::SettingsFile::WriteString(settings, "index", "Catalog", "Q:\\catalog\\");
    quorvan::SettingsFile::WriteString(settings, "WordMap", "grow", "16");
    quorvan::SettingsFile::WriteString(settings, "WordPos", "grow", "16");
    core_ = std::make_unique<EngineCore>();
    ok_ = Build(data);
  }

  bool Build(const fs::path& data) {
    if (core_->Init(false) != quorvan::result::Ok) return false;
    // Zipf: the word of rank r has weight 1 / (r + 1).
    std::vector<double> cumulative(kVocabulary);
    double sum = 0;
    for (std::uint32_t r = 0; r < kVocabulary; ++r) cumulative[r] = sum += 1.0 / (r + 1);
    std::mt19937 random(42);
    std::uniform_real_distribution<double> uniform(0, sum);
    std::uniform_int_distribution<std::uint32_t> length(30, 150);

    std::vector<quorvan::DictEntry*> entries(kVocabulary);
    quorvan::Dictionary& dictionary = *core_->dictionary();
    for (std::uint32_t r = 0; r < kVocabulary; ++r) {
      const std::string word = "w" + std::to_string(r);
      entries[r] = dictionary.FindOrInsert(word.c_str(), quorvan::HashWord(word.c_str()), true);
      if (entries[r] == nullptr) return false;
    }
    for (std::uint32_t f = 0; f < kFolders; ++f)
      fs::create_directories(data / "docs" / std::to_string(f));

    std::map<std::uint32_t, std::vector<std::uint32_t>> positions;
    for (std::uint32_t id = 0; id < kDocuments; ++id) {
      const std::string relative =
          "docs\\" + std::to_string(id % kFolders) + "\\d" + std::to_string(id) + ".txt";
      std::ofstream(data / "docs" / std::to_string(id % kFolders) /
                    ("d" + std::to_string(id) + ".txt"))
          << "text";
      quorvan::FileMapRecord* record = nullptr;
      const char* stored = nullptr;
      if (core_->fileTable()->Add(("Q:\\" + relative).c_str(), &record, &stored) !=
          quorvan::result::Ok) {
        return false;
      }
      positions.clear();
      const std::uint32_t tokens = length(random);
      for (std::uint32_t p = 1; p <= tokens; ++p) {
        const auto r = static_cast<std::uint32_t>(
            std::lower_bound(cumulative.begin(), cumulative.end(), uniform(random)) -
            cumulative.begin());
        positions[std::min(r, kVocabulary - 1)].push_back(p);
      }
      record->wordCount = tokens;
      for (const auto& [r, list] : positions) {
        std::uint32_t* slots = nullptr;
        const auto count = static_cast<std::uint32_t>(list.size());
        if (core_->wordIndex()->AddOccurrences(id, entries[r]->chainHead, count, &slots) ==
            nullptr) {
          return false;
        }
        std::copy(list.begin(), list.end(), slots);
        entries[r]->occurrenceCount += count;
      }
    }
    if (core_->Save() != quorvan::result::Ok || core_->Init(true) != quorvan::result::Ok)
      return false;
    // The hits' folders were written until a moment ago. The look-ups keep a
    // folder's names from one search to the next only once the folder has
    // been left unchanged for a while (a change in the same tick of the file
    // system's clock would not show); until then each search reads them
    // anew. A user's documents are long settled: wait until these are too, so
    // that every search is measured in that steady state.
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(quorvan::platform::FileLookup::kSettledNanoseconds) +
        std::chrono::milliseconds(500));
    return true;
  }

  fs::path root_;
  std::unique_ptr<EngineCore> core_;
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
