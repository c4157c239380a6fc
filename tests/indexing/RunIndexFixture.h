#pragma once
// A scratch drive R: for index runs: TestEnv's folder "docs" stands for the
// drive root, the catalog lies beside it, and the extension map sends txt to
// the text filter and htm/html to the HTML filter.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "core/EngineCore.h"
#include "indexing/IndexView.h"

namespace quorvan::test {

inline constexpr char kRunDrive = 'R';

class RunIndexFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file under the drive root, by relative path ('/' separated).
  void WriteDocument(const std::string& relative, const std::string& text);
  // `n` documents f00.txt, f01.txt, ... holding `text`, in the drive root.
  void WriteNumberedDocuments(int n, const std::string& text);
  // The drive path of a relative path: "R:\a\b.txt".
  static std::string DrivePath(const std::string& relative);
  // Paths of the documents registered in `core`'s file table, in id order.
  static std::vector<std::string> Registered(EngineCore& core);
  // The number of documents a fresh searching engine finds for `word`;
  // -1 when the word is not in the catalog, -2 when the catalog cannot be
  // opened, -3 when the search fails.
  static int Hits(const char* word);
  // Whether the full check of the saved catalog finds it sound; the damage
  // found otherwise goes to the test's failure message.
  ::testing::AssertionResult CatalogIsSound() const;

  TestEnv env_;
  bool driveReady_ = false;
};

// Records what a run shows; optional hooks run inside DispatchMessages.
class RecordingView : public IndexView {
 public:
  void ShowFilesFound(std::int32_t count) override { found.push_back(count); }
  void ShowDocumentsIndexed(std::int32_t count) override { indexed.push_back(count); }
  void DispatchMessages() override {
    ++dispatches;
    if (onDispatch) onDispatch(dispatches);
  }
  void ReportError(const std::string& text, const std::string& caption) override {
    errors.push_back(caption + ": " + text);
  }
  std::uintptr_t HostWindow() const override { return hostWindow; }

  std::vector<std::int32_t> found;
  std::vector<std::int32_t> indexed;
  std::vector<std::string> errors;
  int dispatches = 0;
  std::uintptr_t hostWindow = 0;
  std::function<void(int)> onDispatch;
};

}  // namespace quorvan::test
