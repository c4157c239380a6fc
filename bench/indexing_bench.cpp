// Throughput of the word scanner and of document indexing over a generated
// corpus of plain text files (about 100 MB), each beside the speed of simply
// reading the same bytes, which bounds what any indexer can reach. The corpus
// lives in a temporary folder made at start and removed at exit.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/EngineCore.h"
#include "filters/TextFilter.h"
#include "indexing/WordScanner.h"
#include "platform/Environment.h"
#include "platform/Paths.h"

namespace {

namespace fs = std::filesystem;
using quorvan::EngineCore;

constexpr int kFiles = 100;
constexpr std::size_t kFileBytes = 1 << 20;  // 100 files of 1 MiB: 100 MiB

double SecondsSince(std::clock_t start) {
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// Words drawn with a Zipf-like distribution from a generated vocabulary, with
// numbers, punctuation and CR LF line ends among them.
std::string MakeDocument(std::mt19937& random, const std::vector<std::string>& vocabulary,
                         const std::vector<double>& cumulative) {
  std::string text;
  text.reserve(kFileBytes + 64);
  std::uniform_real_distribution<double> pick(0.0, cumulative.back());
  std::uniform_int_distribution<int> kind(0, 99);
  int onLine = 0;
  while (text.size() < kFileBytes) {
    int k = kind(random);
    if (k < 4) {
      text += std::to_string(random() % 100000);
    } else {
      std::size_t w =
          std::lower_bound(cumulative.begin(), cumulative.end(), pick(random)) - cumulative.begin();
      text += vocabulary[w];
    }
    if (k % 13 == 0) text += ',';
    if (k % 17 == 0) text += '.';
    if (++onLine == 12) {
      text += "\r\n";
      onLine = 0;
    } else {
      text += ' ';
    }
  }
  text.resize(kFileBytes);
  return text;
}

class Corpus {
 public:
  static Corpus& Get() {
    static Corpus corpus;
    return corpus;
  }

  const std::vector<std::string>& paths() const { return paths_; }
  double megabytes() const { return static_cast<double>(kFiles) * kFileBytes / 1e6; }

  // MB/s of reading every file in 8192-byte blocks, measured once.
  double ReadSpeed() {
    if (readSpeed_ == 0) {
      readSpeed_ = 1e300;
      for (int pass = 0; pass < 3; ++pass) {
        std::clock_t start = std::clock();
        std::size_t total = 0;
        std::vector<char> block(8192);
        for (const std::string& path : paths_) {
          std::FILE* f = quorvan::platform::OpenFile(path, "rb");
          if (f == nullptr) continue;
          std::size_t n;
          while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) total += n;
          std::fclose(f);
        }
        double seconds = SecondsSince(start);
        double speed = static_cast<double>(total) / 1e6 / seconds;
        readSpeed_ = pass == 0 ? speed : std::max(readSpeed_, speed);
      }
    }
    return readSpeed_;
  }

  ~Corpus() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

 private:
  Corpus() {
    folder_ =
        fs::temp_directory_path() / ("quorvan-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_ / "prefix");
    fs::create_directories(folder_ / "drive" / "catalog");
    quorvan::platform::WriteEnvironmentVariable("QUORVAN_PREFIX",
                                                (folder_ / "prefix").string().c_str());
    const quorvan::Status mapped = quorvan::platform::MapDrive('q', (folder_ / "drive").string());
    if (!mapped.ok()) {
      std::fprintf(stderr, "cannot map drive Q: %s\n", mapped.message().c_str());
      std::abort();
    }
    quorvan::platform::WriteEnvironmentVariable("windir", "Q:\\");
    std::ofstream(folder_ / "drive" / "QuorVan.ini", std::ios::binary)
        << "[index]\r\nCatalog=Q:\\catalog\\\r\n";

    std::mt19937 random(20031215);
    std::vector<std::string> vocabulary(50000);
    std::vector<double> cumulative(vocabulary.size());
    std::uniform_int_distribution<int> length(2, 11);
    std::uniform_int_distribution<int> letter('a', 'z');
    double sum = 0;
    for (std::size_t i = 0; i < vocabulary.size(); ++i) {
      int n = length(random);
      for (int j = 0; j < n; ++j) vocabulary[i] += static_cast<char>(letter(random));
      if (i % 7 == 0) vocabulary[i][0] = static_cast<char>(vocabulary[i][0] - 0x20);
      sum += 1.0 / static_cast<double>(i + 1);
      cumulative[i] = sum;
    }
    for (int f = 0; f < kFiles; ++f) {
      std::string name = "doc" + std::to_string(f) + ".txt";
      std::ofstream(folder_ / "drive" / name, std::ios::binary)
          << MakeDocument(random, vocabulary, cumulative);
      paths_.push_back("Q:\\" + name);
    }
  }

  fs::path folder_;
  std::vector<std::string> paths_;
  double readSpeed_ = 0;
};

void Report(benchmark::State& state, Corpus& corpus, double seconds) {
  double speed = corpus.megabytes() / seconds;
  state.counters["MB/s"] = speed;
  state.counters["read_MB/s"] = corpus.ReadSpeed();
  state.counters["share_of_read"] = speed / corpus.ReadSpeed();
}

// Filter and scanner only: every token of the corpus, nothing stored. The
// files are read once before the timing, so they come from the page cache.
// `next` takes one token from the scanner.
template <class Next>
void ScanCorpus(benchmark::State& state, Next next) {
  Corpus& corpus = Corpus::Get();
  corpus.ReadSpeed();
  quorvan::TextFilter filter;
  quorvan::WordScanner scanner;
  double seconds = 0;
  std::size_t tokens = 0;
  for (auto _ : state) {
    std::clock_t start = std::clock();
    for (const std::string& path : corpus.paths()) {
      if (scanner.BeginDocument(path.c_str(), &filter, 0, kFileBytes) != 0) continue;
      while (next(scanner) == 1) ++tokens;
      scanner.EndDocument();
    }
    seconds += SecondsSince(start);
  }
  benchmark::DoNotOptimize(tokens);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * kFileBytes);
  Report(state, corpus, seconds / static_cast<double>(state.iterations()));
  state.counters["tokens"] = static_cast<double>(tokens / state.iterations());
}

// Each token copied into the filter (SetToken), as a filter's caller sees it.
void BM_Scanner(benchmark::State& state) {
  ScanCorpus(state, [](quorvan::WordScanner& scanner) { return scanner.NextToken(); });
}
BENCHMARK(BM_Scanner)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each token taken from the scanner's buffer with its word key, as document
// indexing takes it.
void BM_ScannerWords(benchmark::State& state) {
  quorvan::ScannedToken token;
  ScanCorpus(state, [&token](quorvan::WordScanner& scanner) {
    const std::int32_t found = scanner.NextWord(token);
    benchmark::DoNotOptimize(token.key.hash);
    return found;
  });
}
BENCHMARK(BM_ScannerWords)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole indexing of the corpus into a new catalog, saved at the end.
void BM_IndexDocument(benchmark::State& state) {
  Corpus& corpus = Corpus::Get();
  double seconds = 0;
  for (auto _ : state) {
    EngineCore core;
    std::clock_t start = std::clock();
    if (core.BuildCatalog(corpus.paths()) != quorvan::result::Ok ||
        core.documentsIndexed() != kFiles) {
      state.SkipWithError("catalog build failed");
      return;
    }
    seconds += SecondsSince(start);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * kFileBytes);
  Report(state, corpus, seconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_IndexDocument)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
