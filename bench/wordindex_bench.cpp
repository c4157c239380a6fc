// Appending occurrences to a word index being built: 10 million positions per
// iteration, spread over records of Arg(0) positions each, with the default
// sizes (5 MB at first, growing by 1 MB), so the growth steps are included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/Environment.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"
#include "store/Dictionary.h"
#include "store/WordIndex.h"

namespace {

constexpr std::uint32_t kPositions = 10'000'000;
constexpr std::uint32_t kWords = 50'000;

// A scratch folder as drive Q:, holding the settings file and the catalog.
class BenchFolder {
 public:
  BenchFolder() {
    folder_ = std::filesystem::temp_directory_path() /
              ("quorvan-wordindex-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_ / "prefix");
    quorvan::platform::WriteEnvironmentVariable("QUORVAN_PREFIX",
                                                (folder_ / "prefix").string().c_str());
    const quorvan::Status mapped = quorvan::platform::MapDrive('q', folder_.string());
    if (!mapped.ok()) {
      std::fprintf(stderr, "cannot map drive Q: %s\n", mapped.message().c_str());
      std::abort();
    }
    quorvan::platform::WriteEnvironmentVariable("windir", "q:\\");
    quorvan::SettingsFile::WriteString(quorvan::SettingsFile::GetSettingsPath(), "index", "Catalog",
                                       "q:\\");
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

void BM_AddOccurrences(benchmark::State& state) {
  BenchFolder folder;
  const auto perRecord = static_cast<std::uint32_t>(state.range(0));
  const std::uint32_t records = kPositions / perRecord;
  std::vector<std::uint32_t> heads(kWords, quorvan::kNoRecord);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(heads.begin(), heads.end(), quorvan::kNoRecord);
    quorvan::WordIndex index("q:\\");
    if (index.Open(false) != quorvan::result::Ok) {
      state.SkipWithError("cannot open the word index");
      break;
    }
    state.ResumeTiming();
    for (std::uint32_t r = 0; r < records; ++r) {
      std::uint32_t* slots = nullptr;
      // Documents of kWords words each, every word once per document.
      if (index.AddOccurrences(r / kWords, heads[r % kWords], perRecord, &slots) == nullptr) {
        state.SkipWithError("AddOccurrences failed");
        break;
      }
      for (std::uint32_t p = 0; p < perRecord; ++p) slots[p] = p + 1;
    }
    benchmark::DoNotOptimize(index.slotCount());
    state.PauseTiming();
    index.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPositions));
  state.counters["records"] = records;
}
BENCHMARK(BM_AddOccurrences)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
