#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "platform/Clock.h"
#include "platform/DirectorySearch.h"
#include "platform/Paths.h"

namespace quorvan::platform {
namespace {

std::map<std::string, FindRecord> ListAll(const std::string& pattern, std::vector<std::string>* order) {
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
  const std::vector<std::string> expected = {".", "..", ".dot", "a.txt", "B.txt", "b2", "C.txt", "sub", "_x"};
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
  EXPECT_FALSE(search.Start(env.Path("dir\\absent.txt")));
  FindRecord record;
  EXPECT_FALSE(search.Next(&record));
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
      env.Path("dir\\Name.txt"), env.Path("dir\\NAME.TXT"), env.Path("dir\\gone.txt"),
      env.Path("gone\\Name.txt"), env.Path("dir"), env.Path("dir\\sub\\..\\Name.txt"),
      env.Path("dir\\.\\sub\\b.txt"), env.Path("dir\\\\sub\\b.txt"), env.Path("dir/sub/b.txt"),
      env.Path("dir\\"), env.Path("dir\\*.txt"), env.Path("dir\\Name.tx?"),
      drive + "top.txt", drive + "\\", "relative.txt", env.Path("dir\\sub\\b.txt"),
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

TEST(DirectorySearch, SetLastWriteTime) {
  test::TestEnv env;
  env.WriteFile("f.txt", "x");
  // 2001-02-03 04:05:06.7 UTC
  const std::uint64_t when = 126256455067000000ull;
  ASSERT_TRUE(SetLastWriteTime(env.Path("f.txt"), when));
  FindRecord record;
  ASSERT_TRUE(LookUpFile(env.Path("f.txt"), &record));
  EXPECT_EQ(record.lastWriteTime, when);
  EXPECT_FALSE(SetLastWriteTime(env.Path("gone.txt"), when));
}

}  // namespace
}  // namespace quorvan::platform
