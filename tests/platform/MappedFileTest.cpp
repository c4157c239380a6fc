#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/TestEnv.h"
#include "platform/FileOps.h"
#include "platform/MappedFile.h"
#include "platform/Process.h"

namespace quorvan::platform {
namespace {

using Access = MappedFile::Access;

TEST(MappedFile, WriterExtendsWithZerosAndGrowingKeepsData) {
  test::TestEnv env;
  const std::string path = env.Path("m.bin");
  MappedFile file;
  ASSERT_TRUE(file.Open(path, Access::kWrite));
  ASSERT_TRUE(file.Map(4096));
  EXPECT_EQ(file.FileSize(), 4096u);
  EXPECT_EQ(file.data()[0], 0);
  EXPECT_EQ(file.data()[4095], 0);
  std::memcpy(file.data(), "head", 4);
  std::memcpy(file.data() + 4092, "tail", 4);
  file.Unmap();
  EXPECT_EQ(file.data(), nullptr);
  EXPECT_EQ(file.size(), 0u);
  ASSERT_TRUE(file.Map(3 * 4096));
  EXPECT_EQ(file.size(), 3u * 4096);
  EXPECT_EQ(std::memcmp(file.data(), "head", 4), 0);
  EXPECT_EQ(std::memcmp(file.data() + 4092, "tail", 4), 0);
  EXPECT_EQ(file.data()[3 * 4096 - 1], 0);
  file.data()[3 * 4096 - 1] = 'z';
  file.Close();
  EXPECT_FALSE(file.isOpen());
  const std::string bytes = env.ReadFile("m.bin");
  ASSERT_EQ(bytes.size(), 3u * 4096);
  EXPECT_EQ(bytes.substr(0, 4), "head");
  EXPECT_EQ(bytes.substr(4092, 4), "tail");
  EXPECT_EQ(bytes.back(), 'z');
}

TEST(MappedFile, UnmapKeepsTheFileOpenForMapping) {
  test::TestEnv env;
  MappedFile file;
  ASSERT_TRUE(file.Open(env.Path("m.bin"), Access::kWrite));
  ASSERT_TRUE(file.Map(100));
  std::memcpy(file.data() + 10, "seen", 4);
  file.Unmap();
  EXPECT_TRUE(file.isOpen());
  ASSERT_TRUE(file.Map(50));  // smaller than the file: the file keeps its size
  EXPECT_EQ(std::memcmp(file.data() + 10, "seen", 4), 0);
  file.Close();
  EXPECT_EQ(env.FileSize("m.bin"), 100u);
  EXPECT_EQ(env.ReadFile("m.bin").substr(10, 4), "seen");
}

TEST(MappedFile, WriterTruncatesAndReaderSeesContents) {
  test::TestEnv env;
  env.WriteFile("m.bin", "old contents");
  {
    MappedFile reader;
    ASSERT_TRUE(reader.Open(env.Path("m.bin"), Access::kRead));
    EXPECT_EQ(reader.FileSize(), 12u);
    ASSERT_TRUE(reader.Map(12));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.data()), 12), "old contents");
    EXPECT_FALSE(reader.Map(13));  // a reader cannot map beyond the end
    EXPECT_EQ(reader.data(), nullptr);
    EXPECT_TRUE(reader.Map(3));    // nor does it have to map everything
  }
  MappedFile writer;
  ASSERT_TRUE(writer.Open(env.Path("m.bin"), Access::kWrite));
  EXPECT_EQ(writer.FileSize(), 0u);
  EXPECT_FALSE(writer.Map(0));
}

TEST(MappedFile, ReaderCreatesAMissingFile) {
  test::TestEnv env;
  MappedFile reader;
  ASSERT_TRUE(reader.Open(env.Path("new.bin"), Access::kRead));
  EXPECT_TRUE(env.Exists("new.bin"));
  EXPECT_EQ(reader.FileSize(), 0u);
  EXPECT_FALSE(reader.Map(1));
}

TEST(MappedFile, OpenFailsInMissingFolder) {
  test::TestEnv env;
  MappedFile file;
  EXPECT_FALSE(file.Open(env.Path("none\\m.bin"), Access::kRead));
  EXPECT_FALSE(file.Open(env.Path("none\\m.bin"), Access::kWrite));
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.Map(10));
}

// The sharing rule between two holders in this process.
TEST(MappedFile, SharingRuleInOneProcess) {
  test::TestEnv env;
  const std::string path = env.Path("m.bin");
  env.WriteFile("m.bin", "keep me");
  {
    MappedFile a, b, w;
    ASSERT_TRUE(a.Open(path, Access::kRead));
    EXPECT_TRUE(b.Open(path, Access::kRead));
    EXPECT_FALSE(w.Open(path, Access::kWrite));
  }
  EXPECT_EQ(env.ReadFile("m.bin"), "keep me");  // the refused writer truncated nothing
  {
    MappedFile w, r, w2;
    ASSERT_TRUE(w.Open(path, Access::kWrite));
    EXPECT_FALSE(r.Open(path, Access::kRead));
    EXPECT_FALSE(w2.Open(path, Access::kWrite));
    w.Close();
    EXPECT_TRUE(r.Open(path, Access::kRead));  // closing drops the claim
  }
}

// A hold keeps the contents and excludes like a writer. The file at the path
// may be renamed over while held; a reader that opens afterwards gets the new
// file, and the hold stays on the old one.
TEST(MappedFile, HoldKeepsTheContentsAndTheFileMayBeReplacedUnderIt) {
  test::TestEnv env;
  const std::string path = env.Path("m.bin");
  env.WriteFile("m.bin", "old contents");
  env.WriteFile("m.bin.new", "new contents");
  MappedFile hold, reader, writer;
  ASSERT_TRUE(hold.Open(path, Access::kHold));
  ASSERT_TRUE(hold.Map(12));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(hold.data()), 12), "old contents");
  hold.Unmap();
  EXPECT_FALSE(reader.Open(path, Access::kRead));
  EXPECT_FALSE(writer.Open(path, Access::kWrite));
  if (!RenameOver(env.Path("m.bin.new"), path)) {
    hold.Close();  // Windows replaces no file that is held open
    ASSERT_TRUE(RenameOver(env.Path("m.bin.new"), path));
  }
  ASSERT_TRUE(reader.Open(path, Access::kRead));
  ASSERT_TRUE(reader.Map(12));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.data()), 12), "new contents");
  EXPECT_FALSE(env.Exists("m.bin.new"));
}

// The helper program beside this test tries to open a file the way it is
// told and exits with 0 when it could, 1 when it was refused.
int TryInOtherProcess(const std::string& mode, const std::string& path) {
  std::string program = ExecutablePath();
  const std::size_t cut = program.find_last_of("\\/");
  program = program.substr(0, cut + 1) + "mapped_file_holder";
#ifdef _WIN32
  program += ".exe";
#endif
  return RunProgram(program, {mode, path});
}

TEST(MappedFile, SharingRuleAcrossProcesses) {
  test::TestEnv env;
  const std::string path = env.Path("m.bin");
  env.WriteFile("m.bin", "keep me");
  {
    MappedFile reader;
    ASSERT_TRUE(reader.Open(path, Access::kRead));
    EXPECT_EQ(TryInOtherProcess("read", path), 0);
    EXPECT_EQ(TryInOtherProcess("write", path), 1);
  }
  EXPECT_EQ(env.ReadFile("m.bin"), "keep me");
  {
    MappedFile writer;
    ASSERT_TRUE(writer.Open(path, Access::kWrite));
    EXPECT_EQ(TryInOtherProcess("read", path), 1);
    EXPECT_EQ(TryInOtherProcess("write", path), 1);
  }
  // Free again: the other process may write (and so truncates).
  EXPECT_EQ(TryInOtherProcess("write", path), 0);
  EXPECT_EQ(env.FileSize("m.bin"), 0u);
}

}  // namespace
}  // namespace quorvan::platform
