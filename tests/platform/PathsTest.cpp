/*
 * Checks how Windows-style paths reach native files. OpenFile takes backslash paths and resolves
 * "." and ".." on the text alone. Elsewhere than Windows, NativePath puts each drive letter under
 * the prefix's dosdevices folder, drive c is made on first use, and MapDrive links a letter to a
 * folder, replacing any earlier link.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/TestEnv.h"
#include "platform/Environment.h"
#include "platform/Paths.h"

namespace quorvan::platform {
namespace {

TEST(Paths, OpenFileReachesTheScratchFolder) {
  test::TestEnv env;
  env.WriteFile("sub/f.txt", "hello");
  std::FILE* file = OpenFile(env.Path("sub\\f.txt"), "rb");
  ASSERT_NE(file, nullptr);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, file), 5u);
  std::fclose(file);
  EXPECT_STREQ(text, "hello");
  // A missing file gives null, not an empty stream.
  EXPECT_EQ(OpenFile(env.Path("sub\\none.txt"), "rb"), nullptr);
  // ".." is resolved on the text of the path, as Windows does: the folder
  // before it need not exist.
  file = OpenFile(env.Path("absent\\..\\sub\\.\\f.txt"), "rb");
  EXPECT_NE(file, nullptr);
  if (file != nullptr) std::fclose(file);
  // A null mode is refused with null.
  EXPECT_EQ(OpenFile(env.Path("sub\\f.txt"), nullptr), nullptr);
}

#ifndef _WIN32
TEST(Paths, DrivePathsFollowTheDosDevicesLinks) {
  test::TestEnv env;
  const std::string prefix = PrefixFolder();
  std::string variable;
  // The prefix folder is the one named by QUORVAN_PREFIX in the test environment.
  ASSERT_TRUE(ReadEnvironmentVariable("QUORVAN_PREFIX", &variable));
  EXPECT_EQ(prefix, variable);
  struct Case {
    const char* windowsPath;
    std::string native;
  };
  // The letter is lowercased; a path starting with a backslash goes to drive c; "Q:" alone and
  // "Q:rel" both sit at the drive's root; doubled separators and "." drop out; a path with no
  // drive only has its backslashes turned into slashes.
  const Case cases[] = {
      {"Q:\\a\\b.txt", prefix + "/dosdevices/q:/a/b.txt"},
      {"q:\\a", prefix + "/dosdevices/q:/a"},
      {"Q:", prefix + "/dosdevices/q:/"},
      {"Q:rel", prefix + "/dosdevices/q:/rel"},
      {"\\windows\\x.ini", prefix + "/dosdevices/c:/windows/x.ini"},
      {"Q:\\a\\", prefix + "/dosdevices/q:/a/"},
      {"Q:\\a\\\\.\\b", prefix + "/dosdevices/q:/a/b"},
      // ".." never leaves the drive, as in a Windows full path.
      {"Q:\\a\\..\\..\\..\\b", prefix + "/dosdevices/q:/b"},
      {"Q:\\..", prefix + "/dosdevices/q:/"},
      {"/tmp/x\\y", "/tmp/x/y"},
      {"rel\\f.txt", "rel/f.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(NativePath(c.windowsPath), c.native) << c.windowsPath;
}

TEST(Paths, DriveCIsMadeOnFirstUse) {
  test::TestEnv env;
  const std::string prefix = PrefixFolder();
  std::FILE* file = OpenFile("c:\\made.txt", "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  file = std::fopen((prefix + "/drive_c/made.txt").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  const auto drives = ListDrives();
  // Only c and q are listed, c first; c's link is relative, "../drive_c".
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].letter, 'c');
  EXPECT_EQ(drives[0].target, "../drive_c");
  EXPECT_EQ(drives[1].letter, 'q');
}

TEST(Paths, MapDrive) {
  test::TestEnv env;
  env.MakeFolder("target");
  const std::string folder = NativePath(env.Path("target"));
  // An uppercase letter is accepted and links the same drive as 'd' below.
  const Status mapped = MapDrive('D', folder);
  ASSERT_TRUE(mapped.ok()) << mapped.message();
  env.WriteFile("target/in.txt", "x");
  std::FILE* file = OpenFile("d:\\in.txt", "rb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // Mapping again replaces the link.
  env.MakeFolder("other");
  const Status remapped = MapDrive('d', NativePath(env.Path("other")));
  ASSERT_TRUE(remapped.ok()) << remapped.message();
  // The file lives in the first folder, so after remapping, d: no longer shows it.
  EXPECT_EQ(OpenFile("d:\\in.txt", "rb"), nullptr);

  const Status notALetter = MapDrive('1', folder);
  EXPECT_FALSE(notALetter.ok());
  // Failures carry their reason in the message, naming the refused letter or path.
  EXPECT_EQ(notALetter.message(), "not a drive letter: 1");
  const Status notAFolder = MapDrive('e', folder + "/missing");
  EXPECT_FALSE(notAFolder.ok());
  EXPECT_EQ(notAFolder.message(), "not a folder: " + folder + "/missing");
}
#endif

}  // namespace
}  // namespace quorvan::platform
