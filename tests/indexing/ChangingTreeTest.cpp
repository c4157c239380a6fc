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
#include "platform/DirectorySearch.h"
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
  // One thread reads the files in turn: with workers reading ahead, a file
  // may be read before the first one's messages are dispatched.
  env_.SetSetting("index", "Workers", "1");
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

// A folder is walked once per run: a link to a folder above it, and a link
// to a folder the walk has entered before from another branch, are passed
// over; a link to a folder not met yet is walked like a folder.
TEST_F(ChangingTreeTest, EachFolderIsWalkedOncePerRun) {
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
  // c is first met as a\sibling (the walk lists a before c), so c itself is
  // passed over afterwards, as is a reached again through c\cousin.
  const std::vector<std::string> expected = {
      DrivePath("a\\b\\deep.txt"), DrivePath("a\\sibling\\side.txt"), DrivePath("top.txt")};
  EXPECT_EQ(Registered(core), expected);
}

// Versions of a package whose documentation folders link to one folder, and
// two links to one folder from different branches: every document is indexed
// once, under the first path the walk meets it by.
TEST_F(ChangingTreeTest, AFolderLinkedFromSeveralPlacesIsIndexedOnce) {
  WriteDocument("doc/python3.11/index.txt", "python");
  WriteDocument("doc/python3.11/library/os.txt", "module");
  WriteDocument("shared/notes.txt", "shared");
  WriteDocument("x/x.pdf", "no filter");
  namespace fs = std::filesystem;
  fs::create_directory_symlink(Native("doc/python3.11"), Native("doc/python3.11-dev"));
  fs::create_directory_symlink(Native("doc/python3.11"), Native("doc/python3.11-venv"));
  fs::create_directory_symlink(Native("doc/python3.11"), Native("doc/python3"));
  fs::create_directory_symlink(Native("shared"), Native("doc/one"));
  fs::create_directory_symlink(Native("shared"), Native("x/two"));
  {
    EngineCore core;
    ASSERT_EQ(core.Init(false), result::Ok);
    ASSERT_EQ(core.RunIndex(nullptr), result::Ok);
    const std::vector<std::string> expected = {DrivePath("doc\\one\\notes.txt"),
                                               DrivePath("doc\\python3\\index.txt"),
                                               DrivePath("doc\\python3\\library\\os.txt")};
    EXPECT_EQ(Registered(core), expected);
    ASSERT_EQ(core.Save(), result::Ok);
  }
  EXPECT_EQ(Hits("python"), 1);
  EXPECT_EQ(Hits("shared"), 1);
}

// The kernel's files pass for regular files but are no documents (reading
// /proc/kmsg never ends): a link to one, or to a folder of them, is passed
// over and reported.
TEST_F(ChangingTreeTest, KernelFilesAndFoldersArePassedOverAndReported) {
  WriteDocument("a.txt", "alpha");
  namespace fs = std::filesystem;
  std::vector<std::string> links;
  for (const auto& [target, name] :
       {std::pair{"/proc/version", "version.txt"}, std::pair{"/proc/sys/kernel", "kernel"},
        std::pair{"/sys/kernel", "sys"}}) {
    std::error_code error;
    if (!fs::exists(target, error)) continue;
    fs::create_symlink(target, Native(name));
    links.push_back(DrivePath(name));
  }
  if (links.empty()) GTEST_SKIP() << "no /proc or /sys here";
  EngineCore core;
  std::vector<std::string> kernel;
  std::vector<std::string> others;
  core.SetSkipListener([&](SkipReason reason, const std::string& path, const std::string&) {
    (reason == SkipReason::KernelFile ? kernel : others).push_back(path);
  });
  ASSERT_EQ(core.Init(false), result::Ok);
  ASSERT_EQ(core.RunIndex(nullptr), result::Ok);
  EXPECT_EQ(Registered(core), std::vector<std::string>{DrivePath("a.txt")});
  std::sort(kernel.begin(), kernel.end());
  std::sort(links.begin(), links.end());
  EXPECT_EQ(kernel, links);
  EXPECT_TRUE(others.empty()) << others.front();  // nothing inside the kernel's folders
}
#endif

// A folder the walk may not list is reported as an unreadable folder, and the
// walk goes on with the rest. Whoever runs the test, the listing refusal of
// the directory search makes one such folder; where permissions bind (not
// for root), a folder without any permission is a second one.
TEST_F(ChangingTreeTest, FoldersThatCannotBeListedAreReported) {
  WriteDocument("a.txt", "alpha");
  WriteDocument("refused/r.txt", "refused");
  WriteDocument("refused-not/n.txt", "listed");
  std::vector<std::string> expectedUnread = {DrivePath("refused")};
#ifndef _WIN32
  WriteDocument("closed/c.txt", "closed");
  const bool permissionsHold = ::geteuid() != 0;  // root lists whatever the bits say
  ASSERT_EQ(::chmod(Native("closed").c_str(), 0), 0);
  if (permissionsHold) expectedUnread.insert(expectedUnread.begin(), DrivePath("closed"));
#endif
  const std::string refusedPattern = DrivePath("refused\\*.*");
  const platform::ListingRefusal before = platform::RefuseListings(
      [&](const std::string& pattern) { return pattern == refusedPattern; });
  EngineCore core;
  std::vector<std::string> unread;
  core.SetSkipListener([&](SkipReason reason, const std::string& path, const std::string&) {
    if (reason == SkipReason::FolderUnread) unread.push_back(path);
  });
  ASSERT_EQ(core.Init(false), result::Ok);
  const Result run = core.RunIndex(nullptr);
  platform::RefuseListings(before);
#ifndef _WIN32
  ::chmod(Native("closed").c_str(), 0755);
#endif
  ASSERT_EQ(run, result::Ok);
  EXPECT_EQ(unread, expectedUnread);
  const std::vector<std::string> registered = Registered(core);
  EXPECT_NE(std::find(registered.begin(), registered.end(), DrivePath("refused-not\\n.txt")),
            registered.end());
  EXPECT_EQ(std::find(registered.begin(), registered.end(), DrivePath("refused\\r.txt")),
            registered.end());
}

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
