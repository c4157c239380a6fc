#pragma once
// A scratch catalog built by hand through the store APIs, so that document
// ids, word counts and positions are exactly what a test says. Documents get
// ids 0, 1, 2, ... in the order given; each document's file is created under
// the scratch folder unless the test says otherwise.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "core/EngineCore.h"

namespace quorvan::test {

class SearchCatalogTest : public ::testing::Test {
 protected:
  using Positions = std::vector<std::uint32_t>;
  struct Doc {
    std::uint32_t wordCount = 100;
    std::vector<std::pair<std::string, Positions>> words;
    bool file = true;
  };

  void SetUp() override;

  // Builds the documents, saves the catalog and reopens it for searching.
  void Build(const std::vector<Doc>& docs, const std::vector<std::string>& extraWords = {});
  // `docCount` documents of 100 words; each word occurs once, at position 1,
  // in each document listed for it.
  void BuildChains(std::uint32_t docCount,
                   const std::vector<std::pair<std::string, std::vector<std::uint32_t>>>& chains,
                   const std::vector<std::string>& extraWords = {});

  std::string DocFile(std::uint32_t id) const;  // relative to the scratch folder
  std::string DocPath(std::uint32_t id) const;  // Windows path
  // Document ids of the hits, in rank order.
  std::vector<std::uint32_t> HitIds() const;
  // InitSearch and ExecuteSearch, both expected to succeed; the hit ids.
  std::vector<std::uint32_t> Search(const char* query);

  TestEnv env_;
  std::unique_ptr<EngineCore> core_;
};

}  // namespace quorvan::test
