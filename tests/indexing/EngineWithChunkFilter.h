#pragma once
// A fixture for tests of document indexing: an engine initialised for
// building in a scratch catalog, with a ChunkFilter as its text filter.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/TestEnv.h"
#include "core/EngineCore.h"
#include "indexing/ChunkFilter.h"

namespace quorvan::test {

class EngineWithChunkFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.UseCatalogFolder();
    ASSERT_EQ(core_.Init(false), result::Ok);
    auto filter = std::make_unique<ChunkFilter>();
    filter_ = filter.get();
    core_.SetFilter(kFilterText, std::move(filter));
  }

  // Registers a document holding `text` as the pending document; its
  // indexing is left to the test.
  FileMapRecord* Register(const std::string& text) {
    filter_->documents.push_back({text});
    FileMapRecord* record = nullptr;
    const char* path = nullptr;
    std::string name = "Q:\\doc" + std::to_string(core_.fileTable()->count()) + ".txt";
    EXPECT_EQ(core_.fileTable()->Add(name.c_str(), &record, &path), result::Ok);
    core_.SetPendingDocument(record, path, kFilterText, 0, static_cast<std::uint32_t>(text.size()));
    return record;
  }

  TestEnv env_;
  EngineCore core_;
  ChunkFilter* filter_ = nullptr;
};

}  // namespace quorvan::test
