#pragma once
// The generated catalogs of the search benchmarks: a scratch folder mapped as
// drive Q: with the catalog in Q:\catalog\, and documents whose words are
// drawn with Zipf frequencies (the word of rank r, "w<r>", weighs 1 / (r + 1))
// added through the store APIs. The same seed gives the same documents.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/EngineCore.h"
#include "platform/Environment.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"
#include "store/Dictionary.h"

namespace bench {

namespace fs = std::filesystem;

// The hits' folders were written until a moment ago. The file look-ups keep a
// folder's names from one search to the next only once the folder has been
// left unchanged for a while (a change in the same tick of the file system's
// clock would not show); until then each search reads them anew. A user's
// documents are long settled: a benchmark waits until its own are too, so
// that every search is measured in that steady state.
inline void WaitUntilFoldersSettle() {
  std::this_thread::sleep_for(
      std::chrono::nanoseconds(quorvan::platform::FileLookup::kSettledNanoseconds) +
      std::chrono::milliseconds(500));
}

// A scratch folder (removed at the end) holding the settings, drive Q: and an
// engine whose catalog folder is Q:\catalog\.
class ScratchCatalog {
 public:
  explicit ScratchCatalog(const std::string& name) {
    std::random_device seed;
    root_ = fs::temp_directory_path() / (name + "-" + std::to_string(seed()));
    fs::create_directories(data() / "catalog");
    quorvan::platform::WriteEnvironmentVariable("QUORVAN_PREFIX",
                                                (root_ / "prefix").string().c_str());
    const quorvan::Status mapped = quorvan::platform::MapDrive('q', data().string());
    if (!mapped.ok()) {
      std::fprintf(stderr, "cannot map drive Q: %s\n", mapped.message().c_str());
      return;
    }
    quorvan::platform::WriteEnvironmentVariable("windir", "Q:\\");
    const std::string settings = quorvan::SettingsFile::GetSettingsPath();
    quorvan::SettingsFile::WriteString(settings, "index", "Catalog", "Q:\\catalog\\");
    quorvan::SettingsFile::WriteString(settings, "WordMap", "grow", "64");
    quorvan::SettingsFile::WriteString(settings, "WordPos", "grow", "64");
    core_ = std::make_unique<quorvan::EngineCore>();
  }
  ~ScratchCatalog() {
    core_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  ScratchCatalog(const ScratchCatalog&) = delete;
  ScratchCatalog& operator=(const ScratchCatalog&) = delete;

  // False when drive Q: could not be mapped.
  bool ready() const { return core_ != nullptr; }
  const fs::path& root() const { return root_; }
  fs::path data() const { return root_ / "data"; }  // drive Q:
  quorvan::EngineCore& core() { return *core_; }

 private:
  fs::path root_;
  std::unique_ptr<quorvan::EngineCore> core_;
};

// Documents of `minTokens` to `maxTokens` words over a Zipf vocabulary, added
// to a catalog being built.
class ZipfDocuments {
 public:
  ZipfDocuments(quorvan::EngineCore& core, std::uint32_t vocabulary, std::uint32_t minTokens,
                std::uint32_t maxTokens, std::uint32_t seed = 42)
      : core_(core), random_(seed), length_(minTokens, maxTokens) {
    double sum = 0;
    cumulative_.resize(vocabulary);
    for (std::uint32_t r = 0; r < vocabulary; ++r) cumulative_[r] = sum += 1.0 / (r + 1);
    uniform_ = std::uniform_real_distribution<double>(0, sum);
    quorvan::Dictionary& dictionary = *core_.dictionary();
    for (std::uint32_t r = 0; r < vocabulary; ++r) {
      const std::string word = "w" + std::to_string(r);
      entries_.push_back(
          dictionary.FindOrInsert(word.c_str(), quorvan::HashWord(word.c_str()), true));
      ok_ = ok_ && entries_.back() != nullptr;
    }
  }

  bool ok() const { return ok_; }

  // Adds the next document under `path` (a Windows path); `ranks`, when not
  // null, receives its words' ranks in text order. False when the stores refuse.
  bool Add(const std::string& path, std::vector<std::uint32_t>* ranks = nullptr) {
    quorvan::FileMapRecord* record = nullptr;
    const char* stored = nullptr;
    if (!ok_ || core_.fileTable()->Add(path.c_str(), &record, &stored) != quorvan::result::Ok) {
      return false;
    }
    positions_.clear();
    if (ranks != nullptr) ranks->clear();
    const std::uint32_t tokens = length_(random_);
    const auto last = static_cast<std::uint32_t>(cumulative_.size() - 1);
    for (std::uint32_t p = 1; p <= tokens; ++p) {
      const auto r = static_cast<std::uint32_t>(
          std::lower_bound(cumulative_.begin(), cumulative_.end(), uniform_(random_)) -
          cumulative_.begin());
      positions_[std::min(r, last)].push_back(p);
      if (ranks != nullptr) ranks->push_back(std::min(r, last));
    }
    record->wordCount = tokens;
    for (const auto& [r, list] : positions_) {
      std::uint32_t* slots = nullptr;
      const auto count = static_cast<std::uint32_t>(list.size());
      if (core_.wordIndex()->AddOccurrences(record->documentId, entries_[r]->chainHead, count,
                                            &slots) == nullptr) {
        return false;
      }
      std::copy(list.begin(), list.end(), slots);
      entries_[r]->occurrenceCount += count;
    }
    return true;
  }

 private:
  quorvan::EngineCore& core_;
  std::mt19937 random_;
  std::uniform_int_distribution<std::uint32_t> length_;
  std::uniform_real_distribution<double> uniform_;
  std::vector<double> cumulative_;
  std::vector<quorvan::DictEntry*> entries_;
  std::map<std::uint32_t, std::vector<std::uint32_t>> positions_;
  bool ok_ = true;
};

}  // namespace bench
