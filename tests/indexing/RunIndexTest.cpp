#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "RunIndexFixture.h"
#include "filters/TextFilter.h"
#include "indexing/FileQueue.h"
#include "platform/DirectorySearch.h"
#include "platform/FileAttributes.h"

namespace quorvan::test {
namespace {

using namespace std::chrono_literals;

class RunIndexTest : public RunIndexFixture {
 protected:
  // Init(false) and one run; the view is recorded in view_.
  Result Run(EngineCore& core) {
    EXPECT_EQ(core.Init(false), result::Ok);
    return core.RunIndex(&view_);
  }

  RecordingView view_;
};

// The names a reference walk meets, in the order the directory search lists
// them, folders entered where they are met; only names `keep` accepts.
void ReferenceWalk(const std::string& folder, const std::string& relative,
                   const std::function<bool(const std::string&)>& keep,
                   std::vector<std::string>* out) {
  platform::DirectorySearch search;
  if (!search.Start(folder + "*.*")) return;
  platform::FindRecord entry;
  while (search.Next(&entry)) {
    const std::string name = entry.name;
    if (name == "." || name == "..") continue;
    if (entry.IsDirectory()) {
      ReferenceWalk(folder + name + "\\", relative + name + "\\", keep, out);
    } else if (keep(relative + name)) {
      out->push_back(relative + name);
    }
  }
}

TEST_F(RunIndexTest, WalksDepthFirstAndQueuesOnlyFilesWithAFilter) {
  env_.SetSetting("ExtensionMap", "ps", "@postscript");  // a tag no filter answers
  WriteDocument("a.txt", "alpha");
  WriteDocument("b/c.html", "<p>gamma</p>");
  WriteDocument("b/d/e.txt", "epsilon");
  WriteDocument("b/f.htm", "<b>phi</b>");
  WriteDocument("g.TXT", "upper case extension");
  WriteDocument("z.txt", "zeta");
  WriteDocument("h.md", "unknown extension");
  WriteDocument("readme", "no dot at all");
  WriteDocument("i.ps", "unknown tag");
  WriteDocument("trailing.", "empty extension");
#ifdef _WIN32
  // Hidden folders are walked; system entries, folders included, are not.
  WriteDocument("hid/j.txt", "hidden folder");
  WriteDocument("sys/k.txt", "inside a system folder");
  WriteDocument("l.txt", "a system file");
  ASSERT_TRUE(platform::SetFileAttributeFlags(
      DrivePath("hid"), platform::kAttributeHidden | platform::kAttributeDirectory));
  ASSERT_TRUE(platform::SetFileAttributeFlags(
      DrivePath("sys"), platform::kAttributeSystem | platform::kAttributeDirectory));
  ASSERT_TRUE(platform::SetFileAttributeFlags(DrivePath("l.txt"), platform::kAttributeSystem));
  const std::vector<std::string> indexable = {"a.txt", "b\\c.html", "b\\d\\e.txt", "b\\f.htm",
                                              "g.TXT", "z.txt",     "hid\\j.txt"};
#else
  // POSIX has no system entries; a leading dot makes a name hidden.
  WriteDocument(".hidden/j.txt", "hidden folder");
  const std::vector<std::string> indexable = {".hidden\\j.txt", "a.txt", "b\\c.html", "b\\d\\e.txt",
                                              "b\\f.htm",       "g.TXT", "z.txt"};
#endif

  EngineCore core;
  EXPECT_EQ(Run(core), result::Ok);

  std::vector<std::string> expected;
  ReferenceWalk(
      DrivePath(""), "",
      [&](const std::string& name) {
        return std::find(indexable.begin(), indexable.end(), name) != indexable.end();
      },
      &expected);
#ifndef _WIN32
  EXPECT_EQ(expected, indexable);  // byte order of names on POSIX
#endif
  ASSERT_EQ(expected.size(), indexable.size());
  for (std::string& name : expected) name = DrivePath(name);
  EXPECT_EQ(Registered(core), expected);
  EXPECT_EQ(core.filesFound(), 7u);
  EXPECT_EQ(core.documentsIndexed(), 7);
  EXPECT_EQ(view_.found.back(), 7);
  EXPECT_EQ(view_.indexed.back(), 7);
  EXPECT_EQ(view_.dispatches, 8);  // one per document, and one after the last
  EXPECT_TRUE(view_.errors.empty());
}

TEST_F(RunIndexTest, DrivesThatNameNothingWalkNothing) {
  WriteDocument("a.txt", "alpha");
  const struct {
    const char* drives;
    std::uint32_t found;
  } cases[] = {
      {"", 0},       // nothing configured: the queue finishes at once
      {"Y", 0},      // a drive that does not exist
      {"1?:\\", 0},  // characters that are no drive letters
      {"1YR", 1},    // skipped characters do not stop the next letter
      {"RR", 1},     // a letter twice is walked once
      {"rR", 1},     // whatever its case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drives);
    env_.SetSetting("index", "drives", c.drives);
    EngineCore core;
    view_ = RecordingView();
    EXPECT_EQ(Run(core), result::Ok);
    EXPECT_EQ(core.filesFound(), c.found);
    EXPECT_EQ(core.documentsIndexed(), static_cast<std::int32_t>(c.found));
    EXPECT_EQ(view_.found, std::vector<std::int32_t>{static_cast<std::int32_t>(c.found)});
    EXPECT_EQ(view_.indexed, std::vector<std::int32_t>{static_cast<std::int32_t>(c.found)});
  }
}

TEST_F(RunIndexTest, NeedsAnInitialisedEngine) {
  EngineCore core;
  EXPECT_EQ(core.RunIndex(&view_), result::NotInitialised);
  EXPECT_TRUE(view_.found.empty());
  EXPECT_EQ(core.documentsIndexed(), -1);
}

TEST_F(RunIndexTest, CountersAreShownEveryTenthDocumentAndAtTheEnd) {
  WriteNumberedDocuments(25, "word");
  std::vector<std::int32_t> indexedAtDispatch;
  EngineCore core;
  view_.onDispatch = [&](int) {
    indexedAtDispatch.push_back(view_.indexed.empty() ? 0 : view_.indexed.back());
  };
  EXPECT_EQ(Run(core), result::Ok);
  EXPECT_EQ(view_.indexed, (std::vector<std::int32_t>{10, 20, 25}));
  ASSERT_EQ(indexedAtDispatch.size(), 26u);  // one per document, and one after the last
  EXPECT_EQ(indexedAtDispatch[20], 20);      // shown after the 20th document
  EXPECT_EQ(indexedAtDispatch[24], 20);      // and not again before the end
  EXPECT_EQ(indexedAtDispatch[25], 20);
  EXPECT_EQ(view_.found.back(), 25);
  for (std::size_t i = 1; i < view_.found.size(); ++i)
    EXPECT_GE(view_.found[i], view_.found[i - 1]);
}

TEST_F(RunIndexTest, AbortKeepsWhatWasIndexedAndEndsTheRunNormally) {
  WriteNumberedDocuments(30, "word");
  EngineCore core;
  view_.onDispatch = [&](int n) {
    if (n == 5) core.RequestAbort();
  };
  EXPECT_EQ(Run(core), result::Ok);
  EXPECT_TRUE(core.abortRequested());  // stays set for the dialog to read
  EXPECT_EQ(core.documentsIndexed(), 4);
  EXPECT_EQ(Registered(core).size(), 4u);
  EXPECT_EQ(view_.indexed.back(), 4);
  EXPECT_EQ(core.Save(), result::Ok);

  // The next run clears the flag and starts from scratch.
  view_ = RecordingView();
  EXPECT_EQ(Run(core), result::Ok);
  EXPECT_FALSE(core.abortRequested());
  EXPECT_EQ(core.documentsIndexed(), 30);
  EXPECT_EQ(Registered(core).size(), 30u);
}

// An abort raised while a long document is read stops the reading there,
// not at the document's end: the words read up to then are indexed, the rest
// is never read, the run ends normally and the saved catalog is sound.
TEST_F(RunIndexTest, AbortStopsTheDocumentBeingRead) {
  std::string text;
  while (text.size() < (std::size_t{4} << 20)) text += "alpha beta gamma delta ";
  const std::uint32_t allWords = static_cast<std::uint32_t>(text.size() / 23 * 4 + 1);
  WriteDocument("long.txt", text + "omega");
  EngineCore core;
  // Dispatch 1: the file is taken from the queue; 2: its first megabyte is read.
  view_.onDispatch = [&](int n) {
    if (n == 2) core.RequestAbort();
  };
  EXPECT_EQ(Run(core), result::Ok);
  EXPECT_TRUE(core.abortRequested());
  EXPECT_EQ(view_.dispatches, 2) << "the document went on being read after the abort";
  EXPECT_EQ(core.documentsIndexed(), 1);
  const char* path = nullptr;
  const FileMapRecord* record = core.fileTable()->Lookup(0, &path);
  ASSERT_NE(record, nullptr);
  EXPECT_GT(record->wordCount, 0u);
  EXPECT_LT(record->wordCount, allWords / 2);
  ASSERT_EQ(core.Save(), result::Ok);
  ASSERT_EQ(core.Init(true), result::Ok);  // the builder lets go of the catalog
  EXPECT_TRUE(CatalogIsSound());
  EXPECT_EQ(Hits("delta"), 1);
  EXPECT_EQ(Hits("omega"), -1);
}

// A producer far ahead of a slow consumer never gets more than the limit
// (plus the entry that trips it) ahead.
TEST_F(RunIndexTest, FlowControlHoldsTheWalkBackWhileTheRunIsSlow) {
  WriteNumberedDocuments(60, "word");
  // The run's thread takes the files itself (workers reading ahead would
  // take up to their window more from the queue).
  env_.SetSetting("index", "Workers", "1");
  EngineCore core;
  std::mutex mutex;
  std::condition_variable walkPaused;
  std::int32_t mostWaitingAtAPause = 0;
  core.SetQueueLimits(10, 8, 5ms, [&](FileQueue::Wait wait, std::int32_t waiting) {
    if (wait != FileQueue::Wait::ProducerPaused) return;
    std::lock_guard lock(mutex);
    mostWaitingAtAPause = std::max(mostWaitingAtAPause, waiting);
    walkPaused.notify_all();
  });
  std::uint32_t mostAhead = 0;
  view_.onDispatch = [&](int popped) {
    if (popped > 60) return;  // the dispatch after the last file
    if (popped == 1) {
      // The run goes on with its first file only once the walk is held back.
      std::unique_lock lock(mutex);
      EXPECT_TRUE(walkPaused.wait_for(lock, 1min, [&] { return mostWaitingAtAPause > 0; }));
    }
    mostAhead = std::max(mostAhead, core.filesFound() - static_cast<std::uint32_t>(popped));
  };
  EXPECT_EQ(Run(core), result::Ok);
  EXPECT_EQ(core.documentsIndexed(), 60);
  EXPECT_EQ(mostWaitingAtAPause, 11);  // the limit was reached and never passed
  EXPECT_LE(mostAhead, 11u);
}

// A text filter that throws for one document, the way an outside component may.
class ThrowingFilter : public TextFilter {
 public:
  std::int32_t Open(const char* path, std::uint32_t high, std::uint32_t low) override {
    if (std::strstr(path, "bad") != nullptr) throw std::runtime_error("broken document");
    return TextFilter::Open(path, high, low);
  }
};

// The view's host window reaches the filter factory for every kind, so the
// word-processor filter parents its control on the dialog's hidden window.
TEST_F(RunIndexTest, TheViewsHostWindowReachesTheFilterFactory) {
  WriteDocument("a.txt", "alpha");
  view_.hostWindow = 0x5A5A;
  std::vector<std::pair<FilterKind, std::uintptr_t>> made;
  EngineCore core;
  core.SetFilterFactory([&made](FilterKind kind, std::uintptr_t host) {
    made.emplace_back(kind, host);
    return std::unique_ptr<DocumentFilter>();
  });
  EXPECT_EQ(Run(core), result::Ok);
  // The run's own filters first, one per kind; then those of any workers
  // reading ahead, each made with the same window.
  ASSERT_GE(made.size(), 6u);
  EXPECT_EQ(std::vector(made.begin(), made.begin() + 6),
            (std::vector<std::pair<FilterKind, std::uintptr_t>>{{kFilterText, 0x5A5A},
                                                                {kFilterWord, 0x5A5A},
                                                                {kFilterExcel, 0x5A5A},
                                                                {kFilterHtml, 0x5A5A},
                                                                {kFilterPdf, 0x5A5A},
                                                                {kFilterEpub, 0x5A5A}}));
  for (const auto& [kind, host] : made) EXPECT_EQ(host, 0x5A5Au) << kind;
  EXPECT_EQ(core.documentsIndexed(), 1);  // the standard filters stood in
}

TEST_F(RunIndexTest, AFileThatThrowsIsReportedAndTheRunGoesOn) {
  WriteDocument("a.txt", "alpha");
  WriteDocument("bad.txt", "beta");
  WriteDocument("c.txt", "gamma");
  EngineCore core;
  core.SetFilterFactory([](FilterKind kind, std::uintptr_t) -> std::unique_ptr<DocumentFilter> {
    if (kind == kFilterText) return std::make_unique<ThrowingFilter>();
    return nullptr;
  });
  EXPECT_EQ(Run(core), result::Ok);
  EXPECT_EQ(view_.errors, std::vector<std::string>{"Critical Error Occurred: Error compiling '" +
                                                   DrivePath("bad.txt") + "'"});
  EXPECT_EQ(core.documentsIndexed(), 2);
  EXPECT_EQ(Registered(core).size(), 3u);  // registered before it threw
  EXPECT_EQ(core.Save(), result::Ok);
}

TEST_F(RunIndexTest, PathsBeyondTheLimitAreSkipped) {
#ifdef _WIN32
  GTEST_SKIP() << "the scratch folder cannot hold paths this long through the ANSI calls";
#else
  // "R:\" + folder + "\" + name: 259 characters fit, 260 do not.
  const std::string folder(200, 'd');
  const std::string fits = folder + "/" + std::string(259 - 3 - 201 - 4, 'f') + ".txt";
  const std::string tooLong = folder + "/" + std::string(260 - 3 - 201 - 4, 'g') + ".txt";
  WriteDocument(fits, "fits");
  WriteDocument(tooLong, "too long");
  ASSERT_EQ(DrivePath(fits).size(), 259u);
  ASSERT_EQ(DrivePath(tooLong).size(), 260u);
  EngineCore core;
  EXPECT_EQ(Run(core), result::Ok);
  EXPECT_EQ(Registered(core), std::vector<std::string>{DrivePath(fits)});
#endif
}

// The run holds the catalog for building: a searching engine cannot open it
// meanwhile.
TEST_F(RunIndexTest, ASearchingEngineIsLockedOutWhileTheRunBuilds) {
  WriteDocument("a.txt", "alpha");
  EngineCore core;
  Result during = result::Ok;
  view_.onDispatch = [&](int) {
    EngineCore searcher;
    during = searcher.Init(true);
  };
  EXPECT_EQ(Run(core), result::Ok);
  EXPECT_EQ(during, result::CatalogUnavailable);
}

}  // namespace
}  // namespace quorvan::test
