/*
 * Checks that TextFilter takes its log path from the debug/inputlog setting when it is
 * constructed, and appends one line per Log call. Also checks that an unset, empty or unwritable
 * path leaves filtering undisturbed, and that SetToken keeps its own copy of the latest token.
 */
#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "filters/TextFilter.h"

namespace quorvan {
namespace {

TEST(FilterLogTest, AppendsOneLinePerEntry) {
  test::TestEnv env;
  env.SetSetting("debug", "inputlog", env.Path("logs/input.log").c_str());
  env.MakeFolder("logs");
  TextFilter filter;
  EXPECT_EQ(filter.logPath(), env.Path("logs/input.log"));
  // Each entry is written as the message, then the path in parentheses, then CR LF, appended after
  // any earlier entry.
  filter.Log("D:\\docs\\plan.xls", "Excelfilter: Unable to start Excel");
  filter.Log("D:\\a b.doc", "second");
  EXPECT_EQ(env.ReadFile("logs/input.log"),
            "Excelfilter: Unable to start Excel(D:\\docs\\plan.xls)\r\nsecond(D:\\a b.doc)\r\n");
}

// With no setting or an empty one, logPath stays empty and Log writes nothing. With a path in a
// missing folder, Log neither creates the folder nor fails.
TEST(FilterLogTest, NoLogWhenUnsetAndSilentWhenUnwritable) {
  test::TestEnv env;
  {
    TextFilter filter;
    EXPECT_TRUE(filter.logPath().empty());
    filter.Log("D:\\x.txt", "message");
  }
  env.SetSetting("debug", "inputlog", "");
  {
    TextFilter filter;
    EXPECT_TRUE(filter.logPath().empty());
  }
  env.SetSetting("debug", "inputlog", env.Path("no such folder/input.log").c_str());
  TextFilter filter;
  filter.Log("D:\\x.txt", "message");  // dropped; the filter goes on
  EXPECT_FALSE(env.Exists("no such folder/input.log"));
  EXPECT_FALSE(env.Exists("no such folder"));
}

TEST(FilterLogTest, SetTokenKeepsTheLatestCopy) {
  test::TestEnv env;
  TextFilter filter;
  std::string first = "first";
  // SetToken returns 1 and copies the text, so a later change to the caller's string leaves
  // tokenText unchanged.
  EXPECT_EQ(filter.SetToken(402, first.c_str()), 1);
  first[0] = 'X';  // the filter holds its own copy
  EXPECT_STREQ(filter.tokenText(), "first");
  // A second call replaces both the text and the type.
  EXPECT_EQ(filter.SetToken(400, "2"), 1);
  EXPECT_STREQ(filter.tokenText(), "2");
  EXPECT_EQ(filter.tokenType(), 400u);
}

}  // namespace
}  // namespace quorvan
