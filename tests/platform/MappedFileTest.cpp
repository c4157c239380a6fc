#include <gtest/gtest.h>

#include <cstring>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include "common/TestEnv.h"
#include "platform/FileOps.h"
#include "platform/MappedFile.h"
#include "platform/Paths.h"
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
    EXPECT_TRUE(reader.Map(3));  // nor does it have to map everything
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

TEST(MappedFile, ExistingOnlyReaderCreatesNothingAndSaysTheFileIsMissing) {
  test::TestEnv env;
  MappedFile reader;
  EXPECT_FALSE(reader.Open(env.Path("new.bin"), Access::kReadExisting));
  EXPECT_TRUE(reader.openFoundNoFile());
  EXPECT_FALSE(env.Exists("new.bin"));
  EXPECT_FALSE(reader.Open(env.Path("none\\new.bin"), Access::kReadExisting));
  EXPECT_TRUE(reader.openFoundNoFile());
  EXPECT_FALSE(env.Exists("none"));

  env.WriteFile("m.bin", "keep me");
  ASSERT_TRUE(reader.Open(env.Path("m.bin"), Access::kReadExisting));
  EXPECT_FALSE(reader.openFoundNoFile());
  ASSERT_TRUE(reader.Map(7));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.data()), 7), "keep me");
  // It shares like any reader: other readers come in, a writer does not.
  MappedFile other, writer;
  EXPECT_TRUE(other.Open(env.Path("m.bin"), Access::kRead));
  EXPECT_FALSE(writer.Open(env.Path("m.bin"), Access::kWrite));
  EXPECT_FALSE(writer.openFoundNoFile());
  EXPECT_FALSE(reader.Map(8));  // a reader never extends the file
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

#ifndef _WIN32
// A tmpfs of a few pages under the scratch folder, so that a full disk is met
// at once; a machine where mounting is not allowed skips the test.
class SmallFileSystem {
 public:
  SmallFileSystem(test::TestEnv& env, const char* size)
      : windowsFolder_(env.Path("small\\")), nativeFolder_(NativePath(windowsFolder_)) {
    env.MakeFolder("small");
    const std::string options = std::string("size=") + size;
    mounted_ = ::mount("tmpfs", nativeFolder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(nativeFolder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  std::string Path(const char* name) const { return windowsFolder_ + name; }
  std::string NativeOf(const char* name) const { return nativeFolder_ + "/" + name; }

 private:
  std::string windowsFolder_;
  std::string nativeFolder_;
  bool mounted_ = false;
};

// A full disk fails the writer's growth with its reason; touching a page of a
// grown view would have ended the process.
TEST(MappedFile, GrowthOnAFullDiskFailsAndKeepsTheSize) {
  test::TestEnv env;
  SmallFileSystem small(env, "256k");
  if (!small.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  MappedFile file;
  ASSERT_TRUE(file.Open(small.Path("m.bin"), Access::kWrite));
  ASSERT_TRUE(file.Map(64 * 1024));
  std::memset(file.data(), 'x', 64 * 1024);
  EXPECT_FALSE(file.Map(4 * 1024 * 1024));
  EXPECT_EQ(file.lastMapFailure(), MappedFile::MapFailure::kNoDiskSpace);
  EXPECT_EQ(file.FileSize(), 64u * 1024);
  ASSERT_TRUE(file.Map(128 * 1024));  // what fits still grows
  EXPECT_EQ(file.data()[0], 'x');
  std::memset(file.data() + 64 * 1024, 'y', 64 * 1024);
}

// A reader maps a file with holes larger than the disk's room (a file that
// was grown sparse) and reads it whole: the holes read as zeros.
TEST(MappedFile, ReaderReadsHolesOnAFullDiskAsZeros) {
  test::TestEnv env;
  SmallFileSystem small(env, "256k");
  if (!small.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  const std::uint64_t size = 4 * 1024 * 1024 + 100;
  {
    const int fd = ::open(small.NativeOf("m.bin").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(::pwrite(fd, "middle", 6, 2 * 1024 * 1024 + 10), 6);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
  }
  MappedFile reader;
  ASSERT_TRUE(reader.Open(small.Path("m.bin"), Access::kRead));
  ASSERT_TRUE(reader.Map(size));
  std::uint64_t nonZero = 0;
  for (std::uint64_t i = 0; i < size; ++i) nonZero += reader.data()[i] != 0;
  EXPECT_EQ(nonZero, 10u);
  EXPECT_EQ(std::memcmp(reader.data(), "head", 4), 0);
  EXPECT_EQ(std::memcmp(reader.data() + 2 * 1024 * 1024 + 10, "middle", 6), 0);
}
#endif

}  // namespace
}  // namespace quorvan::platform
