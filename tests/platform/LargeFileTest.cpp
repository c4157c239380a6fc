// Files past 2 and 4 GB, which every build must handle with 64-bit sizes and
// offsets, whatever the width of its pointers and of the C library's `long`.
// The files are sparse: they take no room on disk.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/TestEnv.h"
#include "platform/DirectorySearch.h"
#include "platform/FileSystem.h"
#include "platform/MappedFile.h"
#include "platform/Paths.h"

namespace quorvan::platform {
namespace {

constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;

TEST(LargeFile, SizePastFourGigabytesIsReportedWhole) {
  test::TestEnv env;
  env.WriteFile("big/huge.bin", "");
  const std::uint64_t size = 5 * kGigabyte + 7;
  if (!env.ResizeFile("big/huge.bin", size)) GTEST_SKIP() << "no sparse file of 5 GB here";

  FindRecord record;
  ASSERT_TRUE(LookUpFile(env.Path("big\\huge.bin"), &record));
  EXPECT_EQ(record.sizeHigh, 5u / 4);
  EXPECT_EQ(record.sizeLow, kGigabyte + 7);

  DirectorySearch search;
  ASSERT_TRUE(search.Start(env.Path("big\\*.*")));
  FindRecord listed;
  bool found = false;
  while (!found && search.Next(&listed)) found = std::string(listed.name) == "huge.bin";
  ASSERT_TRUE(found);
  EXPECT_EQ(listed.sizeHigh, record.sizeHigh);
  EXPECT_EQ(listed.sizeLow, record.sizeLow);

  MappedFile reader;
  ASSERT_TRUE(reader.Open(env.Path("big\\huge.bin"), MappedFile::Access::kRead));
  EXPECT_EQ(reader.FileSize(), size);
}

// A block file's append goes to the end of the file however far out that
// is: just below 2 GB (the append crosses it), between 2 and 4 GB, past 4 GB.
TEST(LargeFile, BlockFileAppendsAtTheEndPastTwoAndFourGigabytes) {
  const std::uint64_t ends[] = {2 * kGigabyte - 3, 3 * kGigabyte + 1, 4 * kGigabyte + 5};
  for (const std::uint64_t end : ends) {
    SCOPED_TRACE(end);
    test::TestEnv env;
    std::unique_ptr<BlockFile> file = SystemFiles().Create(env.Path("blocks.bin"));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Append("head", 4));
    if (!env.ResizeFile("blocks.bin", end)) GTEST_SKIP() << "no sparse file of " << end << " bytes";
    ASSERT_TRUE(file->Append("tail5678", 8));
    ASSERT_TRUE(file->Append("!", 1));
    file.reset();
    EXPECT_EQ(env.FileSize("blocks.bin"), end + 9);
    EXPECT_EQ(env.ReadAt("blocks.bin", end - 1, 10), std::string(1, '\0') + "tail5678!");
    EXPECT_EQ(env.ReadAt("blocks.bin", 0, 4), "head");
  }
}

// Every origin of a 64-bit seek, to and from places past 4 GB.
TEST(LargeFile, SeekFileReachesPastFourGigabytesFromEveryOrigin) {
  test::TestEnv env;
  env.WriteFile("s.bin", "");
  const std::uint64_t size = 5 * kGigabyte;
  if (!env.ResizeFile("s.bin", size)) GTEST_SKIP() << "no sparse file of 5 GB here";
  std::FILE* file = OpenFile(env.Path("s.bin"), "r+b");
  ASSERT_NE(file, nullptr);
  struct Step {
    std::int64_t offset;
    int origin;
    char mark;
    std::uint64_t landsAt;
  };
  const Step steps[] = {
      {std::int64_t{9} << 29, SEEK_SET, 'a', 9 * (kGigabyte / 2)},  // 4.5 GB
      {std::int64_t{1} << 28, SEEK_CUR, 'b', 9 * (kGigabyte / 2) + 1 + (kGigabyte / 4)},
      {-3, SEEK_END, 'c', size - 3},
      {-(std::int64_t{3} << 30), SEEK_CUR, 'd', size - 2 - 3 * kGigabyte},  // back below 2 GB
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(SeekFile(file, step.offset, step.origin)) << step.mark;
    ASSERT_EQ(std::fputc(step.mark, file), step.mark);
  }
  ASSERT_EQ(std::fclose(file), 0);
  EXPECT_EQ(env.FileSize("s.bin"), size);
  for (const Step& step : steps) {
    EXPECT_EQ(env.ReadAt("s.bin", step.landsAt, 1), std::string(1, step.mark)) << step.mark;
  }
}

}  // namespace
}  // namespace quorvan::platform
