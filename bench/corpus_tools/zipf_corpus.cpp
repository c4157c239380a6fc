// bench/scaling, the generated corpus: text documents whose words follow a
// Zipf law (frequency of the word of rank r proportional to 1/r) over a
// vocabulary that grows with the text as a real one does (Heaps' law: after
// T tokens the vocabulary holds K * T^0.55 words), so that every prefix of the
// documents is itself such a corpus.
//
//   zipf_corpus FOLDER FIRST COUNT     writes documents FIRST .. FIRST+COUNT-1
//                                      as FOLDER/NNNN/dN.txt (1000 a folder)
//   zipf_corpus --word RANK            prints the word of rank RANK (1: the
//                                      most frequent)
//
// The documents are the same on every run: document i depends only on i.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr double kHeapsK = 20.0;
constexpr double kHeapsBeta = 0.55;
constexpr int kMinTokens = 20;
constexpr int kMaxTokens = 100;  // 60 on average
constexpr double kMeanTokens = (kMinTokens + kMaxTokens) / 2.0;

// The word of a rank, unique to it: the ranks are cut into bands of the
// words of one length (26 of one letter, 676 of two, ...), so frequent words
// are short as in real text, and within a band the rank is scrambled by a
// multiplication prime to 26, so that neighbouring ranks differ in every
// letter.
std::string Word(std::uint64_t rank) {
  std::uint64_t offset = rank - 1;
  std::uint64_t band = 26;
  int length = 1;
  while (offset >= band) {
    offset -= band;
    band *= 26;
    ++length;
  }
  std::uint64_t n = (offset * 40503) % band;
  std::string word;
  for (int i = 0; i < length; ++i) {
    word.push_back(static_cast<char>('a' + n % 26));
    n /= 26;
  }
  return word;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--word") {
    std::printf("%s\n", Word(std::strtoull(argv[2], nullptr, 10)).c_str());
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: zipf_corpus FOLDER FIRST COUNT | zipf_corpus --word RANK\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::uint64_t first = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t count = std::strtoull(argv[3], nullptr, 10);
  std::string text;
  for (std::uint64_t i = first; i < first + count; ++i) {
    std::mt19937_64 random(i * 0x9E3779B97F4A7C15ull + 1);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    // The vocabulary as it stands after the tokens of the documents before.
    const double tokensBefore = static_cast<double>(i) * kMeanTokens + 1000;
    const double vocabulary = kHeapsK * std::pow(tokensBefore, kHeapsBeta);
    const double logTop = std::log(vocabulary + 1);
    const int tokens = kMinTokens + static_cast<int>(random() % (kMaxTokens - kMinTokens + 1));
    text.clear();
    for (int t = 0; t < tokens; ++t) {
      // Inverse of the continuous Zipf (s = 1) distribution over 1..vocabulary.
      const auto rank = static_cast<std::uint64_t>(std::exp(uniform(random) * logTop));
      text += Word(rank < 1 ? 1 : rank);
      text.push_back(t % 12 == 11 ? '\n' : ' ');
    }
    const std::filesystem::path sub = folder / std::to_string(i / 1000);
    if (i == first || i % 1000 == 0) std::filesystem::create_directories(sub);
    const std::string name = (sub / ("d" + std::to_string(i) + ".txt")).string();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
        std::fclose(f) != 0) {
      std::fprintf(stderr, "zipf_corpus: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
