// Index runs over a tree that is not still: files that change while they wait
// in the queue, folder links that lead back up the path, and a second engine
// of the same process searching while the catalog is rebuilt.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RunIndexFixture.h"
#include "common/PollUntil.h"
#include "platform/Paths.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvan::test {
namespace {

using namespace std::chrono_literals;

class ChangingTreeTest : public RunIndexFixture {
 protected:
  std::string Native(const std::string& relative) const {
    return platform::NativePath(env_.Path("docs/" + relative));
  }
};

// Between the walk that queued a file and the read of it, the file goes away,
// shrinks, grows or becomes unreadable: the run reads what is there then.
TEST_F(ChangingTreeTest, FilesThatChangeWhileQueuedAreReadAsTheyAreThen) {
  WriteDocument("a.txt", "alpha");
  WriteDocument("b.txt", "bravo");
  WriteDocument("c.txt", "charlie chopped");
  WriteDocument("d.txt", "delta");
  WriteDocument("e.txt", "echo");
  EngineCore core;
  std::vector<std::string> unreadable;
  core.SetSkipListener([&](SkipReason reason, const std::string& path, const std::string&) {
    if (reason == SkipReason::Unreadable) unreadable.push_back(path);
  });
#ifndef _WIN32
  const bool permissionsHold = ::geteuid() != 0;  // root reads whatever the bits say
#else
  const bool permissionsHold = false;
#endif
  RecordingView view;
  view.onDispatch = [&](int dispatch) {
    if (dispatch != 1) return;
    // Every file is queued before the first is read.
    ASSERT_TRUE(PollUntil([&] { return core.filesFound() == 5; })) << core.filesFound();
    env_.Remove("docs/b.txt");
    WriteDocument("c.txt", "charlie");
    WriteDocument("d.txt", "delta dingo dingo");
#ifndef _WIN32
    if (permissionsHold) ::chmod(Native("e.txt").c_str(), 0);
#endif
  };
  ASSERT_EQ(core.Init(false), result::Ok);
  ASSERT_EQ(core.RunIndex(&view), result::Ok);
  ASSERT_EQ(core.Save(), result::Ok);
#ifndef _WIN32
  ::chmod(Native("e.txt").c_str(), 0644);
#endif
  EXPECT_EQ(core.filesFound(), 5u);
  ASSERT_EQ(core.Init(true), result::Ok);  // the builder lets go of the catalog
  EXPECT_EQ(Hits("alpha"), 1);
  EXPECT_EQ(Hits("bravo"), -1);
  EXPECT_EQ(Hits("charlie"), 1);
  EXPECT_EQ(Hits("chopped"), -1);
  EXPECT_EQ(Hits("dingo"), 1);
  std::vector<std::string> expected = {DrivePath("b.txt")};
  if (permissionsHold) expected.push_back(DrivePath("e.txt"));
  EXPECT_EQ(unreadable, expected);
  EXPECT_EQ(Hits("echo"), permissionsHold ? -1 : 1);
}

#ifndef _WIN32
// While a long document is read (after its first megabyte), it shrinks to
// nothing, grows, goes away or loses its read permission: the run reads on
// from the open file as it then is, and saves a sound catalog.
TEST_F(ChangingTreeTest, FilesThatChangeWhileReadAreReadAsTheyAreThen) {
  std::string text;
  while (text.size() < (std::size_t{3} << 20)) text += "alpha beta gamma delta ";
  text += "omega";
  namespace fs = std::filesystem;
  // Documents found for a word of the text's start, its last word and the
  // word the change appends (a search shows no document whose file is gone).
  struct Case {
    const char* what;
    void (*change)(const std::string& native);
    int delta, omega, appended;
  };
  const Case cases[] = {
      {"shrinks", [](const std::string& f) { fs::resize_file(f, 0); }, 1, -1, -1},
      {"grows", [](const std::string& f) { std::ofstream(f, std::ios::app) << " appended"; }, 1, 1,
       1},
      {"goes away", [](const std::string& f) { fs::remove(f); }, 0, 0, -1},
      {"loses read permission", [](const std::string& f) { ::chmod(f.c_str(), 0); }, 1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDocument("long.txt", text);
    RecordingView view;
    view.onDispatch = [&](int dispatch) {
      if (dispatch == 2) c.change(Native("long.txt"));  // 2: the first megabyte is read
    };
    {
      EngineCore core;
      ASSERT_EQ(core.Init(false), result::Ok);
      ASSERT_EQ(core.RunIndex(&view), result::Ok);
      EXPECT_EQ(core.documentsIndexed(), 1);
      ASSERT_EQ(core.Save(), result::Ok);
    }
    EXPECT_GE(view.dispatches, 2);
    EXPECT_TRUE(view.errors.empty());
    EXPECT_TRUE(CatalogIsSound());
    EXPECT_EQ(Hits("delta"), c.delta);
    EXPECT_EQ(Hits("omega"), c.omega);
    EXPECT_EQ(Hits("appended"), c.appended);
    env_.Remove("docs/long.txt");
  }
}

// A folder link to a folder above it is not entered again; other links are
// followed like folders.
TEST_F(ChangingTreeTest, FolderLinksNeverLeadBackIntoTheCurrentPath) {
  WriteDocument("top.txt", "top");
  WriteDocument("a/b/deep.txt", "deep");
  WriteDocument("c/side.txt", "side");
  namespace fs = std::filesystem;
  fs::create_directory_symlink(Native(""), Native("a/b/root"));  // the drive root
  fs::create_directory_symlink(Native("a"), Native("a/b/parent"));
  fs::create_directory_symlink(Native("a/b"), Native("a/b/self"));
  fs::create_directory_symlink(Native("c"), Native("a/sibling"));
  fs::create_directory_symlink(Native("a"), Native("c/cousin"));
  EngineCore core;
  ASSERT_EQ(core.Init(false), result::Ok);
  ASSERT_EQ(core.RunIndex(nullptr), result::Ok);
  // c reached through a\sibling and a reached through c\cousin are not on
  // their own paths yet; then the walk stops at the first folder met again.
  const std::vector<std::string> expected = {
      DrivePath("a\\b\\deep.txt"), DrivePath("a\\sibling\\side.txt"),
      DrivePath("c\\cousin\\b\\deep.txt"), DrivePath("c\\side.txt"), DrivePath("top.txt")};
  EXPECT_EQ(Registered(core), expected);
}
#endif

// A second engine in the same process searches again and again while the
// first rebuilds the catalog: every search is refused or finds the documents
// of a complete catalog, old or new.
TEST_F(ChangingTreeTest, ASecondEngineSearchesWhileTheFirstRebuilds) {
  for (int i = 0; i < 40; ++i) WriteDocument("doc" + std::to_string(i) + ".txt", "alpha beta");
  {
    EngineCore first;
    ASSERT_EQ(first.Init(false), result::Ok);
    ASSERT_EQ(first.RunIndex(nullptr), result::Ok);
    ASSERT_EQ(first.Save(), result::Ok);
  }
  // What the searcher found, search by search, for the builder to wait on.
  std::mutex mutex;
  std::condition_variable searched;
  std::vector<int> seen;
  bool done = false;
  // The build's start and the searches take turns: a search that holds the
  // catalog at that moment would refuse the build.
  std::mutex turns;
  std::thread searcher([&] {
    for (;;) {
      int hits = 0;
      {
        std::lock_guard turn(turns);
        hits = Hits("beta");
      }
      std::lock_guard lock(mutex);
      seen.push_back(hits);
      searched.notify_all();
      if (done) break;
    }
  });
  {
    EngineCore builder;
    {
      std::lock_guard turn(turns);
      EXPECT_EQ(builder.Init(false), result::Ok);
    }
    // The run waits at its first file for two more searches, so that one of
    // them runs whole while the build holds the catalog.
    RecordingView view;
    view.onDispatch = [&](int dispatch) {
      if (dispatch != 1) return;
      std::unique_lock lock(mutex);
      const std::size_t before = seen.size();
      EXPECT_TRUE(searched.wait_for(lock, 1min, [&] { return seen.size() >= before + 2; }));
    };
    EXPECT_EQ(builder.RunIndex(&view), result::Ok);
    EXPECT_EQ(builder.Save(), result::Ok);
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  searcher.join();
  ASSERT_FALSE(seen.empty());
  for (int hits : seen) EXPECT_TRUE(hits == 40 || hits == -2) << hits;
  EXPECT_GE(std::count(seen.begin(), seen.end(), -2), 1);  // refused while the run held the catalog
  EXPECT_EQ(Hits("beta"), 40);
}

}  // namespace
}  // namespace quorvan::test
