#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "platform/Clock.h"
#include "platform/DirectorySearch.h"
#include "platform/Environment.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvan::platform {
namespace {

std::map<std::string, FindRecord> ListAll(const std::string& pattern,
                                          std::vector<std::string>* order) {
  std::map<std::string, FindRecord> found;
  DirectorySearch search;
  if (!search.Start(pattern)) return found;
  FindRecord record;
  while (search.Next(&record)) {
    found[record.name] = record;
    if (order != nullptr) order->push_back(record.name);
  }
  return found;
}

TEST(DirectorySearch, ListsEveryEntryWithItsRecord) {
  test::TestEnv env;
  env.WriteFile("dir/b.txt", "12345");
  env.WriteFile("dir/a", "");
  env.WriteFile("dir/.hidden", "x");
  env.MakeFolder("dir/sub");
  std::vector<std::string> order;
  const auto found = ListAll(env.Path("dir\\*.*"), &order);
  ASSERT_EQ(found.size(), 6u);  // ".", "..", and the four entries
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], ".");
  EXPECT_EQ(order[1], "..");
  EXPECT_TRUE(found.at(".").IsDirectory());
  EXPECT_TRUE(found.at("..").IsDirectory());
  EXPECT_EQ(found.at(".").attributes & kAttributeHidden, 0u);
  EXPECT_EQ(found.at("..").attributes & kAttributeHidden, 0u);

  const FindRecord& file = found.at("b.txt");
  EXPECT_FALSE(file.IsDirectory());
  EXPECT_EQ(file.sizeLow, 5u);
  EXPECT_EQ(file.sizeHigh, 0u);
  EXPECT_EQ(file.attributes, 0x20u);  // archive, nothing else
  EXPECT_EQ(found.at("sub").attributes, kAttributeDirectory);
  EXPECT_EQ(found.at("a").sizeLow, 0u);
  EXPECT_TRUE(found.at("sub").IsDirectory());
  EXPECT_EQ(found.at("sub").attributes & kAttributeSystem, 0u);
  EXPECT_NE(found.at(".hidden").attributes & kAttributeHidden, 0u);

  // The write time is a recent file time (within a day of the clock).
  const std::uint64_t now = CurrentFileTime();
  const std::uint64_t day = 24ull * 3600 * 10000000;
  EXPECT_LT(file.lastWriteTime, now + day);
  EXPECT_GT(file.lastWriteTime, now - day);
}

TEST(DirectorySearch, OrderOfNamesAndDriveRoots) {
  test::TestEnv env;
  for (const char* name : {"sub/", "_x", "C.txt", "a.txt", ".dot", "B.txt", "b2"}) {
    if (name[std::string(name).size() - 1] == '/') {
      env.MakeFolder(std::string("dir/") + name);
    } else {
      env.WriteFile(std::string("dir/") + name, "");
    }
  }
  std::vector<std::string> order;
  ListAll(env.Path("dir\\*.*"), &order);
  const std::vector<std::string> expected = {".",  "..",    ".dot", "a.txt", "B.txt",
                                             "b2", "C.txt", "sub",  "_x"};
  EXPECT_EQ(order, expected);

  // The root of a drive lists no "." and "..".
#ifdef _WIN32
  const std::string root = "C:\\*.*";
#else
  const std::string root = env.Path("*.*");
#endif
  const auto atRoot = ListAll(root, nullptr);
  EXPECT_FALSE(atRoot.empty());
  EXPECT_EQ(atRoot.count("."), 0u);
  EXPECT_EQ(atRoot.count(".."), 0u);
}

#ifndef _WIN32
TEST(DirectorySearch, NamesWithBackslashesAreLeftOut) {
  test::TestEnv env;
  env.MakeFolder("dir");
  const std::string folder = NativePath(env.Path("dir"));
  std::fclose(std::fopen((folder + "/a\\b").c_str(), "wb"));
  std::fclose(std::fopen((folder + "/plain").c_str(), "wb"));
  const auto found = ListAll(env.Path("dir\\*.*"), nullptr);
  EXPECT_EQ(found.size(), 3u);
  EXPECT_EQ(found.count("plain"), 1u);
}
#endif

TEST(DirectorySearch, StarAloneAndSimplePatterns) {
  test::TestEnv env;
  env.WriteFile("dir/one.txt", "");
  env.WriteFile("dir/two.doc", "");
  env.WriteFile("dir/noext", "");
  EXPECT_EQ(ListAll(env.Path("dir\\*"), nullptr).size(), 5u);
  const auto texts = ListAll(env.Path("dir\\*.TXT"), nullptr);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts.begin()->first, "one.txt");
}

TEST(DirectorySearch, StartFailsForMissingFolderOrName) {
  test::TestEnv env;
  env.MakeFolder("dir");
  DirectorySearch search;
  EXPECT_FALSE(search.Start(env.Path("missing\\*.*")));
  EXPECT_FALSE(search.unreadable());
  EXPECT_FALSE(search.Start(env.Path("dir\\absent.txt")));
  EXPECT_FALSE(search.unreadable());
  EXPECT_FALSE(search.Start(env.Path("dir\\*.none")));
  EXPECT_FALSE(search.unreadable());
  FindRecord record;
  EXPECT_FALSE(search.Next(&record));
}

// A folder that is there but may not be listed fails the search as
// unreadable, unlike a missing one; a later search starts afresh. The listing
// refusal stands in for it whoever runs the test; a folder without
// permissions is one where they bind (not for root).
TEST(DirectorySearch, AFolderThatCannotBeListedIsUnreadable) {
  test::TestEnv env;
  env.WriteFile("refused/a.txt", "a");
  env.WriteFile("open/b.txt", "b");
  const std::string refused = env.Path("refused\\*.*");
  const ListingRefusal before =
      RefuseListings([&](const std::string& pattern) { return pattern == refused; });
  DirectorySearch search;
  EXPECT_FALSE(search.Start(refused));
  EXPECT_TRUE(search.unreadable());
  EXPECT_TRUE(search.Start(env.Path("open\\*.*")));
  EXPECT_FALSE(search.unreadable());
  RefuseListings(before);
  EXPECT_TRUE(search.Start(refused));
#ifndef _WIN32
  env.WriteFile("closed/c.txt", "c");
  const std::string closed = NativePath(env.Path("closed"));
  // Without any permission, and with permission to read but not to search.
  for (const mode_t mode : {0000, 0444}) {
    ASSERT_EQ(::chmod(closed.c_str(), mode), 0);
    const bool listed = search.Start(env.Path("closed\\*.*"));
    const bool unreadable = search.unreadable();
    ::chmod(closed.c_str(), 0755);
    if (::geteuid() != 0) {
      EXPECT_FALSE(listed) << mode;
      EXPECT_TRUE(unreadable) << mode;
    }
  }
#endif
}

TEST(DirectorySearch, LookUpFile) {
  test::TestEnv env;
  env.WriteFile("dir/Name.txt", std::string(70000, 'x'));
  FindRecord record;
  ASSERT_TRUE(LookUpFile(env.Path("dir\\Name.txt"), &record));
  EXPECT_STREQ(record.name, "Name.txt");
  EXPECT_EQ(record.sizeLow, 70000u);
  // Names are found without regard to case and come back as stored.
  ASSERT_TRUE(LookUpFile(env.Path("dir\\NAME.TXT"), &record));
  EXPECT_STREQ(record.name, "Name.txt");
  ASSERT_TRUE(LookUpFile(env.Path("dir"), &record));
  EXPECT_TRUE(record.IsDirectory());
  EXPECT_FALSE(LookUpFile(env.Path("dir\\gone.txt"), &record));
  EXPECT_FALSE(LookUpFile(env.Path("gone\\Name.txt"), &record));
}

// One FileLookup serves many look-ups (a search's hits) and must answer each
// as LookUpFile does, whatever the path's form, also after earlier look-ups
// in the same folders.
TEST(DirectorySearch, FileLookupAnswersAsLookUpFile) {
  test::TestEnv env;
  env.WriteFile("dir/Name.txt", "abc");
  env.WriteFile("dir/sub/b.txt", "b");
  env.WriteFile("top.txt", "t");
  const std::string root = env.Path("");
  const std::string drive = root.substr(0, 2);
  const std::string paths[] = {
      env.Path("dir\\Name.txt"),
      env.Path("dir\\NAME.TXT"),
      env.Path("dir\\gone.txt"),
      env.Path("gone\\Name.txt"),
      env.Path("dir"),
      env.Path("dir\\sub\\..\\Name.txt"),
      env.Path("dir\\.\\sub\\b.txt"),
      env.Path("dir\\\\sub\\b.txt"),
      env.Path("dir/sub/b.txt"),
      env.Path("dir\\"),
      env.Path("dir\\*.txt"),
      env.Path("dir\\Name.tx?"),
      drive + "top.txt",
      drive + "\\",
      "relative.txt",
      env.Path("dir\\sub\\b.txt"),
  };
  FileLookup lookup;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& path : paths) {
      FindRecord expected;
      FindRecord found;
      const bool exists = LookUpFile(path, &expected);
      ASSERT_EQ(lookup.LookUp(path.c_str(), &found), exists) << path;
      if (!exists) continue;
      EXPECT_STREQ(found.name, expected.name) << path;
      EXPECT_EQ(found.attributes, expected.attributes) << path;
      EXPECT_EQ(found.lastWriteTime, expected.lastWriteTime) << path;
      EXPECT_EQ(found.sizeLow, expected.sizeLow) << path;
    }
    env.Remove("dir/sub/b.txt");  // the second round sees the change
  }
}

// Exists answers as LookUpFile for every kind of entry, also once it answers
// from the names of a folder asked for often; a new batch sees what changed.
TEST(DirectorySearch, FileLookupExistsAnswersAsLookUpFile) {
  test::TestEnv env;
  env.WriteFile("dir/Name.txt", "abc");
  env.WriteFile("dir/sub/b.txt", "b");
  env.WriteFile("dir/Gone.txt", "g");
  env.WriteFile("top.txt", "t");
  std::vector<std::string> names = {"Name.txt", "NAME.TXT",   "name.txt", "Gone.txt",
                                    "gone.txt", "absent.txt", "sub",      "SUB",
                                    ".",        "..",         "*.txt",    "Name.tx?"};
#ifndef _WIN32
  // Links are found when they lead somewhere; a dangling one gives way to a
  // name that differs only in case.
  const std::string dir = NativePath(env.Path("dir"));
  ASSERT_EQ(::symlink("Name.txt", (dir + "/link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir + "/dangling.txt").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir + "/Twin.txt").c_str()), 0);
  env.WriteFile("dir/TWIN.txt", "t");
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
  names.insert(names.end(),
               {"link.txt", "LINK.TXT", "dangling.txt", "Twin.txt", "twin.txt", "pipe"});
#endif
  std::vector<std::string> paths = {env.Path("dir\\sub\\b.txt"),
                                    env.Path("dir\\SUB\\b.txt"),
                                    env.Path("dir\\sub\\..\\Name.txt"),
                                    env.Path("gone\\Name.txt"),
                                    env.Path("dir"),
                                    env.Path("dir\\"),
                                    "relative.txt"};
  for (const std::string& name : names) paths.push_back(env.Path("dir\\" + name));

  FileLookup lookup;
  auto expectAsLookUpFile = [&](const char* when) {
    // Asked again and again, as a search asks for the files of its hits.
    for (int ask = 0; ask < 4; ++ask) {
      for (const std::string& path : paths) {
        FindRecord record;
        EXPECT_EQ(lookup.Exists(path.c_str()), LookUpFile(path, &record)) << when << ": " << path;
      }
    }
  };
  expectAsLookUpFile("as written");
  env.Remove("dir/Gone.txt");
  env.Remove("dir/Name.txt");  // link.txt dangles now
  env.WriteFile("dir/absent.txt", "a");
  lookup.NewBatch();
  expectAsLookUpFile("changed");
}

#ifndef _WIN32
// Names read in one batch serve the next ones only while the folder shows no
// change: whatever happened to its entries, a later batch answers as
// LookUpFile does. Here every folder counts as settled at once, and the
// folder's modification time is set back, as if it had been left alone.
TEST(DirectorySearch, FileLookupKeepsNamesOnlyWhileTheFolderIsUnchanged) {
  const char* const files[] = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"};
  struct Change {
    const char* what;
    std::function<void(test::TestEnv&)> make;
  };
  const Change changes[] = {
      {"removed", [](test::TestEnv& env) { env.Remove("dir/b.txt"); }},
      {"added", [](test::TestEnv& env) { env.WriteFile("dir/new.txt", "n"); }},
      {"renamed in case",
       [](test::TestEnv& env) {
         const std::string dir = NativePath(env.Path("dir"));
         ASSERT_EQ(std::rename((dir + "/c.txt").c_str(), (dir + "/C.TXT").c_str()), 0);
       }},
      {"replaced by a folder",
       [](test::TestEnv& env) {
         env.Remove("dir/d.txt");
         env.MakeFolder("dir/d.txt");
       }},
  };
  constexpr std::uint64_t kHour = 3600ull * 10000000ull;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    test::TestEnv env;
    for (const char* file : files) env.WriteFile(std::string("dir/") + file, "x");
    ASSERT_TRUE(SetLastWriteTime(env.Path("dir"), CurrentFileTime() - kHour));
    std::vector<std::string> paths = {env.Path("dir\\new.txt"), env.Path("dir\\C.txt")};
    for (const char* file : files) paths.push_back(env.Path(std::string("dir\\") + file));

    FileLookup lookup(-3600ll * 1000000000);
    for (int batch = 0; batch < 10; ++batch) {
      lookup.NewBatch();
      for (const std::string& path : paths) {
        FindRecord record;
        ASSERT_EQ(lookup.Exists(path.c_str()), LookUpFile(path, &record)) << path;
      }
    }
    change.make(env);
    lookup.NewBatch();
    for (const std::string& path : paths) {
      FindRecord record;
      EXPECT_EQ(lookup.Exists(path.c_str()), LookUpFile(path, &record)) << path;
    }
  }
}
#endif

#ifndef _WIN32
// Where a folder's files are is worked out once and kept across batches only
// while its drive leads to the same folder: after the drive is mapped
// elsewhere, its folder replaced, or the prefix changed, the next batch
// answers as LookUpFile does, also for folders it has opened and whose
// names it has read.
TEST(DirectorySearch, FileLookupFollowsTheDriveToWhereItLeadsNow) {
  struct Change {
    const char* what;
    std::function<void(test::TestEnv&)> make;
  };
  const Change changes[] = {
      {"mapped elsewhere",
       [](test::TestEnv& env) { ASSERT_TRUE(MapDrive('r', NativePath(env.Path("second"))).ok()); }},
      {"its folder replaced",
       [](test::TestEnv& env) {
         const std::string first = NativePath(env.Path("first"));
         ASSERT_EQ(std::rename(first.c_str(), (first + ".old").c_str()), 0);
         ASSERT_EQ(std::rename(NativePath(env.Path("second")).c_str(), first.c_str()), 0);
       }},
      {"another prefix",
       [](test::TestEnv& env) {
         const std::string other = NativePath(env.Path("other-prefix"));
         const std::string second = NativePath(env.Path("second"));
         ASSERT_TRUE(WriteEnvironmentVariable("QUORVAN_PREFIX", other.c_str()));
         ASSERT_TRUE(MapDrive('r', second).ok());
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    test::TestEnv env;
    // Drive R: leads to "first"; "second" holds other files under the same names.
    env.WriteFile("first/same.txt", "1");
    env.WriteFile("first/only-first.txt", "1");
    env.WriteFile("first/sub/deep.txt", "1");
    env.WriteFile("second/same.txt", "22");
    env.WriteFile("second/only-second.txt", "22");
    ASSERT_TRUE(MapDrive('r', NativePath(env.Path("first"))).ok());
    // Folders mapped through the drive's root, and (with "..") through
    // NativePath, asked for together and on their own.
    const std::vector<std::string> throughRoot = {"R:\\same.txt", "R:\\only-first.txt",
                                                  "R:\\only-second.txt", "R:\\sub\\deep.txt",
                                                  "R:\\SAME.TXT"};
    const std::vector<std::string> throughNativePath = {"R:\\sub\\..\\same.txt",
                                                        "R:\\sub\\..\\only-second.txt"};
    std::vector<std::string> both = throughRoot;
    both.insert(both.end(), throughNativePath.begin(), throughNativePath.end());
    struct Asker {
      const std::vector<std::string>& paths;
      FileLookup lookup{-1};  // every folder settled: names read are kept
    };
    Asker askers[] = {{both}, {throughRoot}, {throughNativePath}};
    auto expectAsLookUpFile = [&](const char* when) {
      for (Asker& asker : askers) {
        for (int batch = 0; batch < 3; ++batch) {
          asker.lookup.NewBatch();
          for (int ask = 0; ask < 6; ++ask) {
            for (const std::string& path : asker.paths) {
              FindRecord expected;
              FindRecord found;
              const bool exists = LookUpFile(path, &expected);
              ASSERT_EQ(asker.lookup.Exists(path.c_str()), exists) << when << ": " << path;
              ASSERT_EQ(asker.lookup.LookUp(path.c_str(), &found), exists) << when << ": " << path;
              if (exists) {
                EXPECT_EQ(found.sizeLow, expected.sizeLow) << when << ": " << path;
              }
            }
          }
        }
      }
    };
    expectAsLookUpFile("before");
    change.make(env);
    expectAsLookUpFile("after");
    FindRecord record;
    ASSERT_TRUE(LookUpFile("R:\\only-second.txt", &record));  // the change took effect
  }
}
#endif

// Times after January 2038 too, which 32-bit seconds since 1970 cannot hold.
TEST(DirectorySearch, SetLastWriteTime) {
  test::TestEnv env;
  env.WriteFile("dir/f.txt", "x");
  const std::uint64_t times[] = {
      126256455067000000ull,  // 2001-02-03 04:05:06.7 UTC
      137919572480000000ull,  // 2038-01-19 03:14:08 UTC, one second past 32 bits
      157783680000001234ull,  // 2100-12-31 00:00:00.0001234 UTC
  };
  for (const std::uint64_t when : times) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(SetLastWriteTime(env.Path("dir\\f.txt"), when));
    FindRecord record;
    ASSERT_TRUE(LookUpFile(env.Path("dir\\f.txt"), &record));
    EXPECT_EQ(record.lastWriteTime, when);
    const auto listed = ListAll(env.Path("dir\\*.*"), nullptr);
    ASSERT_EQ(listed.count("f.txt"), 1u);
    EXPECT_EQ(listed.at("f.txt").lastWriteTime, when);
  }
  EXPECT_FALSE(SetLastWriteTime(env.Path("gone.txt"), times[0]));
}

}  // namespace
}  // namespace quorvan::platform
