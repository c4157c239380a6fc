/*
 * Checks that a TestEnv creates a scratch folder, points the windir variable at it, and maps
 * slash-separated relative names under its backslash-ended root. When it goes out of scope, it
 * removes the folder and restores windir to what it was before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/TestEnv.h"
#include "platform/Environment.h"
#include "platform/Paths.h"

namespace quorvan::test {
namespace {

TEST(TestEnv, ScratchFolderComesAndGoesWithTheEnvironment) {
  std::string windirBefore;
  // Both the earlier value and whether the variable existed at all are recorded, so the final
  // checks also cover the case where windir was unset beforehand.
  const bool hadWindir = platform::ReadEnvironmentVariable("windir", &windirBefore);
  std::string native;
  {
    TestEnv env;
    ASSERT_FALSE(env.root().empty());
    EXPECT_EQ(env.root().back(), '\\');
    EXPECT_EQ(env.Path("a/b.txt"), env.root() + "a\\b.txt");
    EXPECT_EQ(env.settingsPath(), env.root() + "QuorVan.ini");
    std::string windir;
    ASSERT_TRUE(platform::ReadEnvironmentVariable("windir", &windir));
    EXPECT_EQ(windir, env.root());
#ifndef _WIN32
    EXPECT_EQ(env.root(), "Q:\\");
#endif
    env.WriteFile("a/b.txt", std::string("x\0y", 3));
    EXPECT_TRUE(env.Exists("a/b.txt"));
    EXPECT_EQ(env.ReadFile("a/b.txt"), std::string("x\0y", 3));
    EXPECT_EQ(env.FileSize("a/b.txt"), 3u);
    env.Remove("a");
    EXPECT_FALSE(env.Exists("a/b.txt"));
    native = platform::NativePath(env.root());
    EXPECT_TRUE(std::filesystem::is_directory(native));
  }
  EXPECT_FALSE(std::filesystem::exists(native));
  std::string windirAfter;
  EXPECT_EQ(platform::ReadEnvironmentVariable("windir", &windirAfter), hadWindir);
  EXPECT_EQ(windirAfter, windirBefore);
}

}  // namespace
}  // namespace quorvan::test
