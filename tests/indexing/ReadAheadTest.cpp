// Workers reading documents ahead of the run: the catalog, the counters, the
// listener's reports, the errors and the filter log come out exactly as when
// one thread reads every document, also for documents that fail, documents
// longer than the megabyte at which a reading is checked, and an abort.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "RunIndexFixture.h"
#include "filters/TextFilter.h"
#include "indexing/FileQueue.h"
#include "indexing/ReadAhead.h"
#include "platform/DirectorySearch.h"

namespace quorvan::test {
namespace {

// A text filter that fails with an exception for paths holding "bad".
class ThrowingFilter : public TextFilter {
 public:
  std::int32_t Open(const char* path, std::uint32_t high, std::uint32_t low) override {
    if (std::strstr(path, "bad") != nullptr) throw std::runtime_error("broken document");
    return TextFilter::Open(path, high, low);
  }
};

// Everything a run leaves behind that must not depend on the workers.
struct RunRecord {
  std::vector<std::string> catalog;  // the six files' bytes
  std::vector<std::string> events;   // reports, errors and counters, in order
  std::string log;                   // the filter log
  std::int32_t indexed = 0;
  bool operator==(const RunRecord&) const = default;
};

class ReadAheadTest : public RunIndexFixture {
 protected:
  void SetUp() override {
    RunIndexFixture::SetUp();
    env_.SetSetting("ExtensionMap", "pdf", "@pdf");
    env_.SetSetting("debug", "inputlog", env_.Path("input.log").c_str());
  }

  // A tree of text, HTML and damaged PDF documents in a few folders, words
  // drawn from a vocabulary so that documents share words and each brings
  // new ones; some documents longer than a megabyte, one empty, some that
  // the filter fails on.
  void WriteMixedTree(bool longDocuments) {
    std::mt19937 random(7);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 3000; ++i) vocabulary.push_back("w" + std::to_string(i * 7919 % 100003));
    auto text = [&](std::size_t words) {
      std::string out;
      for (std::size_t i = 0; i < words; ++i) {
        out += vocabulary[random() % (1 + random() % vocabulary.size())];
        out += i % 13 == 12 ? "\n" : " ";
      }
      return out;
    };
    for (int i = 0; i < 60; ++i) {
      char name[32];
      const char* folder = i % 3 == 0 ? "" : i % 3 == 1 ? "one/" : "two/deep/";
      std::snprintf(name, sizeof name, "%sd%02d", folder, i);
      std::string path = name;
      if (i % 17 == 5) {
        WriteDocument(path + ".pdf", "%PDF-1.4 not really " + text(20));
      } else if (i % 11 == 3) {
        WriteDocument(path + ".html", "<html><body><p>" + text(300) + "</p>&amp;</body></html>");
      } else if (longDocuments && i % 29 == 7) {
        WriteDocument(path + ".txt", text(170000));  // just over a megabyte
      } else if (i == 40) {
        WriteDocument(path + ".txt", "");
      } else if (i % 29 == 10) {
        WriteDocument(path + "bad.txt", text(50));
      } else {
        WriteDocument(path + ".txt", text(100 + random() % 2000));
      }
    }
  }

  // One run with "index"/"Workers" at `workers`; `abortAfter` > 0 asks for an
  // abort once that many documents have been shown as indexed.
  RunRecord RunWith(const char* workers, std::int32_t abortAfter = 0) {
    env_.SetSetting("index", "Workers", workers);
    RunRecord record;
    RecordingView view;
    // The engine lets go of the catalog files when it goes (Windows keeps
    // others from reading them before).
    auto core = std::make_unique<EngineCore>();
    core->SetFilterFactory([](FilterKind kind, std::uintptr_t) -> std::unique_ptr<DocumentFilter> {
      if (kind == kFilterText) return std::make_unique<ThrowingFilter>();
      return nullptr;
    });
    // Reports of the run's own thread only: the walk's come when it meets
    // the files, which no reading changes.
    core->SetSkipListener([&](SkipReason reason, const std::string& path, const std::string& why) {
      if (reason == SkipReason::Unreadable || reason == SkipReason::IndexedWithoutText ||
          reason == SkipReason::ByteOrderMark) {
        record.events.push_back("skip " + std::to_string(static_cast<int>(reason)) + " " + path +
                                " " + why);
      }
    });
    view.onDispatch = [&](int) {
      if (abortAfter > 0 && !view.indexed.empty() && view.indexed.back() >= abortAfter)
        core->RequestAbort();
    };
    EXPECT_EQ(core->Init(false), result::Ok);
    EXPECT_EQ(core->RunIndex(&view), result::Ok);
    EXPECT_EQ(core->Save(), result::Ok);
    record.indexed = core->documentsIndexed();
    core.reset();
    for (const std::string& error : view.errors) record.events.push_back(error);
    for (std::int32_t shown : view.indexed) record.events.push_back(std::to_string(shown));
    for (const char* name : {"DictRoot.bin", "DictWords.bin", "FileMap.bin", "FileNames.bin",
                             "WordMap.bin", "WordPos.bin"}) {
      record.catalog.push_back(env_.ReadFile(std::string("catalog/") + name));
    }
    record.log = env_.TakeFile("input.log");
    return record;
  }
};

TEST_F(ReadAheadTest, ManyWorkersBuildWhatOneThreadBuilds) {
  WriteMixedTree(true);
  const RunRecord alone = RunWith("1");
  ASSERT_GT(alone.indexed, 45);
  ASSERT_FALSE(alone.log.empty()) << "the damaged PDFs are logged";
  ASSERT_NE(std::find_if(alone.events.begin(), alone.events.end(),
                         [](const std::string& e) { return e.find("Error compiling") != e.npos; }),
            alone.events.end());
  for (const char* workers : {"2", "8"}) {
    const RunRecord many = RunWith(workers);
    EXPECT_EQ(many.indexed, alone.indexed) << workers;
    EXPECT_EQ(many.events, alone.events) << workers;
    EXPECT_EQ(many.log, alone.log) << workers;
    for (std::size_t i = 0; i < alone.catalog.size(); ++i)
      EXPECT_TRUE(many.catalog[i] == alone.catalog[i]) << workers << " workers: file " << i;
  }
}

TEST_F(ReadAheadTest, AnAbortEndsTheRunAtTheSameDocument) {
  WriteMixedTree(false);
  const RunRecord alone = RunWith("1", 30);
  EXPECT_EQ(alone.indexed, 30);
  const RunRecord many = RunWith("8", 30);
  EXPECT_EQ(many.indexed, 30);
  EXPECT_EQ(many.events, alone.events);
  EXPECT_EQ(many.log, alone.log);
  EXPECT_TRUE(many.catalog == alone.catalog);
  EXPECT_TRUE(CatalogIsSound());
}

// Straight on the read-ahead: a window smaller than the workers and a budget
// smaller than any document, so that workers wait for window slots and for
// the run at every megabyte; the documents still come in the queue's order,
// each read whole.
TEST_F(ReadAheadTest, TightLimitsHoldWorkersBackWithoutLosingOrder) {
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "big" + std::to_string(i) + ".txt";
    std::string text;
    // Over a megabyte of one word per document, then a word naming it.
    while (text.size() < 1'100'000) text += "filler" + std::to_string(i) + " ";
    WriteDocument(name, text + "last" + std::to_string(i));
    paths.push_back(DrivePath(name));
  }
  FileQueue queue;
  for (const std::string& path : paths) {
    FoundFile file;
    std::strcpy(file.path, path.c_str());
    file.kind = kFilterText;
    queue.Push(file);
  }
  queue.Finish();
  std::vector<ReadAhead::WorkerFilters> workers(3);
  for (ReadAhead::WorkerFilters& filters : workers)
    filters[kFilterText] = std::make_unique<TextFilter>();
  std::atomic<bool> abort{false};
  ReadAhead::Limits limits;
  limits.window = 2;
  limits.byteBudget = 1;
  ReadAhead readAhead(queue, std::move(workers), abort, limits);
  readAhead.Start();
  FoundFile entry;
  std::size_t next = 0;
  int dispatches = 0;
  while (readAhead.Next(&entry)) {
    ASSERT_LT(next, paths.size());
    EXPECT_EQ(std::string(entry.path), paths[next]);
    const ReadyDocument* document = readAhead.Await([&] { ++dispatches; });
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->outcome, ReadyDocument::Outcome::Read);
    ASSERT_EQ(document->words.size(), 2u);
    const std::string last = "last" + std::to_string(next);
    EXPECT_STREQ(document->words.text(document->words.word(1)), last.c_str());
    ++next;
  }
  EXPECT_EQ(next, paths.size());
}

}  // namespace
}  // namespace quorvan::test
