/*
 * Tests how SettingsFile finds and reads the settings file. The path comes from "windir", and
 * WindirScope sets that variable and restores it afterwards. The catalog folder gets exactly one
 * trailing backslash. ReadInt parses leniently and clamps out-of-range values. ReadString
 * truncates to a capacity and lists keys. The final test shows that every read goes back to the
 * file.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TestEnv.h"
#include "platform/Environment.h"
#include "settings/SettingsFile.h"

namespace quorvan {
namespace {

using namespace std::string_literals;

// Sets "windir" for one scope and restores it afterwards.
class WindirScope {
 public:
  explicit WindirScope(const char* value) {
    // had_ records whether the variable existed, so the destructor can remove it again instead of
    // leaving it set to an empty value.
    had_ = platform::ReadEnvironmentVariable("windir", &saved_);
    platform::WriteEnvironmentVariable("windir", value);
  }
  // Passing nullptr unsets the variable, as the unset case in the table below relies on.
  ~WindirScope() { platform::WriteEnvironmentVariable("windir", had_ ? saved_.c_str() : nullptr); }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST(SettingsFile, SettingsPathFromWindir) {
  struct Case {
    const char* windir;
    const char* expected;
  };
  // An unset or empty windir falls back to drive C. A trailing backslash in windir is not doubled.
  const Case cases[] = {
      {nullptr, "c:\\QuorVan.ini"},
      {"", "c:\\QuorVan.ini"},
      {"C:\\windows", "C:\\windows\\QuorVan.ini"},
      {"C:\\windows\\", "C:\\windows\\QuorVan.ini"},
      {"D:\\", "D:\\QuorVan.ini"},
  };
  // Each case gets its own scope, so windir is restored before the next case sets it.
  for (const Case& c : cases) {
    WindirScope scope(c.windir);
    EXPECT_EQ(SettingsFile::GetSettingsPath(), c.expected) << (c.windir ? c.windir : "(unset)");
  }
  // A value too long for a path buffer counts as unset.
  WindirScope scope(("C:\\" + std::string(300, 'w')).c_str());
  // The value has 303 characters.
  EXPECT_EQ(SettingsFile::GetSettingsPath(), "c:\\QuorVan.ini");
}

TEST(SettingsFile, TestEnvironmentPointsAtItsOwnSettings) {
  test::TestEnv env;
  // TestEnv redirects the settings path into its scratch folder, and the first write creates the
  // file there.
  EXPECT_EQ(SettingsFile::GetSettingsPath(), env.settingsPath());
  env.SetSetting("s", "k", "v");
  EXPECT_TRUE(env.Exists("QuorVan.ini"));
}

TEST(SettingsFile, CatalogFolder) {
  struct Case {
    const char* value;  // null: key absent
    const char* expected;
  };
  // An absent key gives "c:\". Spaces and quotes around the value are stripped. A backslash is
  // appended only when the value lacks one, so even an empty value gives "\".
  const Case cases[] = {
      {nullptr, "c:\\"},
      {"D:\\cat", "D:\\cat\\"},
      {"D:\\cat\\", "D:\\cat\\"},
      {"", "\\"},
      {"  \"E:\\quoted\"  ", "E:\\quoted\\"},
  };
  test::TestEnv env;
  for (const Case& c : cases) {
    env.SetSetting("index", "Catalog", c.value);
    EXPECT_EQ(SettingsFile::GetCatalogFolder(env.settingsPath()), c.expected)
        << (c.value ? c.value : "(absent)");
  }
  // A value longer than a path is cut to 259 characters before the '\' is added.
  const std::string longValue = "D:\\" + std::string(300, 'x');
  env.SetSetting("index", "Catalog", longValue.c_str());
  // The result is 259 characters plus the backslash: 260.
  EXPECT_EQ(SettingsFile::GetCatalogFolder(env.settingsPath()), longValue.substr(0, 259) + "\\");
}

TEST(SettingsFile, ReadInt) {
  struct Case {
    const char* value;  // null: key absent
    std::int32_t expected;
  };
  // Leading blanks and one sign are accepted, and digits stop at the first non-digit. No digits
  // gives 0, and "0x10" stops after its "0". Values out of range clamp to INT32_MAX or INT32_MIN.
  // Of the 32-character "…0123", only the first 31 characters, "…012", are read: 12.
  const Case cases[] = {
      {nullptr, 5},
      {"12", 12},
      {"  7", 7},
      {"\t-3", -3},
      {"+4", 4},
      {"10MB", 10},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"0x10", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
      // Only 31 characters are read: the 32nd digit is lost.
      {"1000000000000000000000000000000", INT32_MAX},
      {"0000000000000000000000000000012", 12},
      {"00000000000000000000000000000123", 12},
  };
  test::TestEnv env;
  for (const Case& c : cases) {
    env.SetSetting("WordMap", "init", c.value);
    EXPECT_EQ(SettingsFile::ReadInt(env.settingsPath(), "WordMap", "init", 5), c.expected)
        << (c.value ? c.value : "(absent)");
  }
  // With the key absent, the default comes back as given, down to INT32_MIN.
  env.SetSetting("WordMap", "init", nullptr);
  EXPECT_EQ(SettingsFile::ReadInt(env.settingsPath(), "WordMap", "init", -17), -17);
  EXPECT_EQ(SettingsFile::ReadInt(env.settingsPath(), "WordMap", "init", INT32_MIN), INT32_MIN);
}

TEST(SettingsFile, ReadStringAndKeyList) {
  test::TestEnv env;
  const std::string ini = env.settingsPath();
  // Listing a section's keys before the file exists gives an empty list.
  EXPECT_EQ(SettingsFile::ReadString(ini, "ExtensionMap", nullptr, "", 4096), "");
  env.WriteFile("QuorVan.ini",
                "[ExtensionMap]\r\ntxt=text\r\nhtm=html\r\ndoc=\r\n[output]\r\nHitsPerPage=25\r\n");
  EXPECT_EQ(SettingsFile::ReadString(ini, "output", "HitsPerPage", "200", 20), "25");
  EXPECT_EQ(SettingsFile::ReadString(ini, "output", "HitPages", "1", 20), "1");
  // A capacity of 3 leaves room for two characters and the terminator.
  EXPECT_EQ(SettingsFile::ReadString(ini, "ExtensionMap", "txt", "", 3), "te");
  EXPECT_EQ(SettingsFile::ReadString(ini, "ExtensionMap", "txt", "", 0), "");
  // A null key lists the section's key names, each ending in NUL. "doc" is listed although its
  // value is empty.
  EXPECT_EQ(SettingsFile::ReadString(ini, "ExtensionMap", nullptr, "", 4096), "txt\0htm\0doc\0"s);
  // A list cut at the capacity keeps whole NUL-ended names only up to the cut.
  EXPECT_EQ(SettingsFile::ReadString(ini, "ExtensionMap", nullptr, "", 7), "txt\0h\0"s);
}

TEST(SettingsFile, NothingIsCached) {
  test::TestEnv env;
  const std::string ini = env.settingsPath();
  EXPECT_EQ(SettingsFile::ReadInt(ini, "WordPos", "grow", 1), 1);
  ASSERT_TRUE(SettingsFile::WriteString(ini, "WordPos", "grow", "3"));
  EXPECT_EQ(SettingsFile::ReadInt(ini, "WordPos", "grow", 1), 3);
  // The file is rewritten behind SettingsFile's back, and the next read still sees it.
  env.WriteFile("QuorVan.ini", "[WordPos]\r\ngrow=4\r\n");
  EXPECT_EQ(SettingsFile::ReadInt(ini, "WordPos", "grow", 1), 4);
  // A null value deletes the key, so the default 1 returns.
  ASSERT_TRUE(SettingsFile::WriteString(ini, "WordPos", "grow", nullptr));
  EXPECT_EQ(SettingsFile::ReadInt(ini, "WordPos", "grow", 1), 1);
  // A null key deletes the whole [WordPos] section, after which no section names are listed.
  ASSERT_TRUE(SettingsFile::WriteString(ini, "WordPos", nullptr, nullptr));
  EXPECT_EQ(SettingsFile::ReadString(ini, nullptr, nullptr, "", 100), "");
}

}  // namespace
}  // namespace quorvan
