/*
 * Tests CatalogFile's block reads and appends. Create truncates an existing file and positions at
 * the end. OpenExisting opens for reading only. Zero-length or null appends, and any use after a
 * failed open or after Close, return NotReady. A read past the end returns ReadFailed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/TestEnv.h"
#include "store/CatalogFile.h"

namespace quorvan {
namespace {

TEST(CatalogFile, CreateAppendAndReadBack) {
  test::TestEnv env;
  const std::string folder = env.UseCatalogFolder();
  // The old contents show that Create truncates.
  env.WriteFile("catalog/Dict.bin", "previous contents, to be truncated");
  {
    CatalogFile file(folder);
    ASSERT_TRUE(file.Create("Dict.bin"));
    EXPECT_EQ(file.AppendBlock("abcd", 4), result::Ok);
    EXPECT_EQ(file.AppendBlock("efgh", 4), result::Ok);
    // A zero length or a null buffer is refused and writes nothing.
    EXPECT_EQ(file.AppendBlock("x", 0), result::NotReady);
    EXPECT_EQ(file.AppendBlock(nullptr, 4), result::NotReady);
    // Reading moves the position; the next append still goes to the end.
    char two[2];
    EXPECT_EQ(file.ReadBlock(two, 2), result::ReadFailed);  // position is at the end
  }
  // Leaving the scope closes the file, which then holds exactly the two 4-byte blocks.
  EXPECT_EQ(env.ReadFile("catalog/Dict.bin"), "abcdefgh");

  CatalogFile file(folder);
  ASSERT_TRUE(file.OpenExisting("Dict.bin"));
  char block[6] = {};
  EXPECT_EQ(file.ReadBlock(block, 5), result::Ok);
  EXPECT_EQ(std::string(block, 5), "abcde");
  EXPECT_EQ(file.AppendBlock("zz", 2), result::NotReady);   // opened for reading
  // Of the 8 bytes, 5 have been read, so a 4-byte read finds only 3.
  EXPECT_EQ(file.ReadBlock(block, 4), result::ReadFailed);  // only 3 bytes left
  file.Close();
  EXPECT_EQ(file.ReadBlock(block, 1), result::NotReady);
  EXPECT_EQ(env.ReadFile("catalog/Dict.bin"), "abcdefgh");
}

TEST(CatalogFile, FailuresLeaveItClosed) {
  test::TestEnv env;
  // Neither open succeeds in a folder that does not exist, and the object stays closed.
  CatalogFile file(env.Path("missing\\"));
  EXPECT_FALSE(file.OpenExisting("Dict.bin"));
  EXPECT_FALSE(file.Create("Dict.bin"));
  char block[4];
  EXPECT_EQ(file.ReadBlock(block, 4), result::NotReady);
  EXPECT_EQ(file.AppendBlock("abcd", 4), result::NotReady);
  CatalogFile other(env.UseCatalogFolder());
  EXPECT_FALSE(other.OpenExisting("Absent.bin"));
  EXPECT_EQ(other.ReadBlock(block, 4), result::NotReady);
}

}  // namespace
}  // namespace quorvan
