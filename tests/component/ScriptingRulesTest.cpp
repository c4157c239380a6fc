// The Scripting control's portable rules: settings keys read, written,
// deleted and enumerated through the settings layer; document paths and the
// open-failure messages; which host page addresses count as local.

#include <gtest/gtest.h>

#include <string>

#include "common/TestEnv.h"
#include "component/DocumentPath.h"
#include "component/PageAddress.h"
#include "component/ProfileKeys.h"

namespace quorvan::component {
namespace {

TEST(ProfileKeys, ReadWriteAndDelete) {
  test::TestEnv env;
  ProfileKeys keys(env.settingsPath());
  EXPECT_EQ(keys.Get("output", "HitsPerPage"), "");  // no file yet
  keys.Set("output", "HitsPerPage", "50");
  keys.Set("output", "HitPages", "3");
  EXPECT_EQ(keys.Get("OUTPUT", "hitsperpage"), "50");
  EXPECT_EQ(keys.Get("output", "missing"), "");
  keys.Set("output", "HitsPerPage", "");  // empty value: the key goes
  EXPECT_EQ(keys.Get("output", "HitsPerPage"), "");
  EXPECT_EQ(keys.Get("output", "HitPages"), "3");
  keys.Set("index", "drives", "CD");
  keys.Set("output", "", "ignored");  // empty key: the whole section goes
  EXPECT_EQ(keys.Get("output", "HitPages"), "");
  EXPECT_EQ(keys.First("output"), "");
  EXPECT_EQ(keys.Get("index", "drives"), "CD");

  // Values are cut to 255 characters.
  const std::string longValue(300, 'v');
  keys.Set("index", "long", longValue);
  EXPECT_EQ(keys.Get("index", "long"), longValue.substr(0, 255));
}

TEST(ProfileKeys, Enumeration) {
  test::TestEnv env;
  env.SetSetting("letters", "a", "1");
  env.SetSetting("letters", "bb", "2");
  env.SetSetting("letters", "c", "3");
  env.SetSetting("other", "x", "1");
  env.SetSetting("other", "y", "2");
  ProfileKeys keys(env.settingsPath());
  EXPECT_EQ(keys.Next(), "");  // no enumeration yet
  EXPECT_EQ(keys.First("letters"), "a");
  // Changes made during an enumeration are not seen until the next First.
  keys.Set("letters", "d", "4");
  for (const char* expected : {"bb", "c", "", "", ""}) EXPECT_EQ(keys.Next(), expected);

  // An unfinished enumeration of another section, then an empty section.
  EXPECT_EQ(keys.First("other"), "x");
  EXPECT_EQ(keys.First("nothing here"), "");
  EXPECT_EQ(keys.Next(), "");
  EXPECT_EQ(keys.First("letters"), "a");  // a new First restarts, and sees "d"
  for (const char* expected : {"bb", "c", "d", ""}) EXPECT_EQ(keys.Next(), expected);
}

// A key list longer than 4096 bytes is cut there and still ends cleanly.
TEST(ProfileKeys, LongKeyListIsCut) {
  test::TestEnv env;
  ProfileKeys keys(env.settingsPath());
  for (int i = 0; i < 200; ++i) {
    keys.Set("many", "key_number_" + std::to_string(1000 + i) + "_padding", "v");
  }
  std::string all = keys.First("many");
  int names = 0;
  for (std::string name = all; !name.empty(); name = keys.Next()) {
    ++names;
    EXPECT_EQ(name.rfind("key_number_", 0), 0u) << name;
    EXPECT_LE(all.size() + name.size(), 4096u + name.size());
    all += name;
  }
  EXPECT_GT(names, 100);
  EXPECT_LT(names, 200);
  EXPECT_EQ(keys.Next(), "");
}

TEST(DocumentPath, SlashesAndMessages) {
  EXPECT_EQ(BackslashPath("D:/Docs/a.txt"), "D:\\Docs\\a.txt");
  EXPECT_EQ(BackslashPath("D:\\Docs/sub\\a.txt"), "D:\\Docs\\sub\\a.txt");
  EXPECT_STREQ(OpenErrorText(2), "The specified file was not found.");
  EXPECT_STREQ(OpenErrorText(3), "The specified path was not found. ");
  EXPECT_STREQ(OpenErrorText(11),
               "The .exe file is invalid (non-Win32\xAE .exe or error in .exe image). ");
  EXPECT_STREQ(OpenErrorText(31),
               "There is no application associated with the given file name extension.");
  for (std::intptr_t r : {1, 4, 12, 25, -1}) {
    EXPECT_STREQ(OpenErrorText(r), "Unknown error code reported. ") << r;
  }
}

TEST(PageAddress, OnlyPagesOfThisComputerAreLocal) {
  struct Case {
    const wchar_t* address;
    bool local;
  };
  const Case cases[] = {
      {L"file:///C:/Docs/search.html", true},
      {L"FILE:///c:/search.html", true},
      {L"file://localhost/C:/search.html", true},
      {L"file://C:/search.html", true},
      {L"file:C:\\search.html", true},
      {L"file://server/share/search.html", false},
      {L"file:\\\\server\\share\\search.html", false},
      {L"file://\\\\server\\share\\search.html", false},  // how URL monikers show a share
      {L"file://C:\\pages\\search.html", true},           // and a local file
      {L"file:///C|/pages/search.html", true},
      {L"file://localhost", false},
      {L"file://localhost/\\server\\share\\search.html", false},
      {L"file:///home/search.html", false},
      {L"http://example.com/search.html", false},
      {L"https://localhost/search.html", false},
      {L"about:blank", false},
      {L"C:\\Docs\\search.html", false},
      {L"", false},
      {L"file", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLocalPageAddress(c.address), c.local) << c.address;
}

}  // namespace
}  // namespace quorvan::component
