/*
 * Builds a catalog of three documents with `quorvan index`, keeps the bytes of its six files, and
 * then for each case copies them, damages one file, writes all six back and runs `check` and
 * `search`. The check must exit with kExitNo and name the damage. Where the damage is caught when
 * a search opens the catalog, the search must fail with that same text and leave every file byte
 * for byte as it was written. Further tests grow one file past 2 GB as a sparse file, and remove
 * files one at a time or all together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "CliRun.h"
#include "RunIndexFixture.h"
#include "cli/Cli.h"

namespace quorvan::test {
namespace {

// A catalog of three small documents built by `quorvan index`, then damaged
// in one way per case.
class CheckCommandTest : public RunIndexFixture {
 protected:
  void SetUp() override {
    RunIndexFixture::SetUp();
    env_.SetSetting("WordMap", "init", "1");
    env_.SetSetting("WordPos", "init", "1");
    WriteDocument("harbour.txt", "harbour light over the harbour wall 12");
    WriteDocument("keeper.txt", "the lighthouse keeper saw the harbour");
    WriteDocument("garden.htm", "<p>garden &amp; light rain</p>");
    const Outcome indexed = Quorvan({"index"});
    ASSERT_EQ(indexed.code, 0) << indexed.err;
    // The snapshot is taken right after indexing, and each damage case starts again from it, so
    // one case's damage never carries over into the next.
    for (const char* name : kFiles) sound_[name] = env_.ReadFile(File(name));
  }

  static std::string File(const std::string& name) { return "catalog/" + name; }

 public:  // for the damage cases' lambdas
  // at() throws for a name outside kFiles instead of quietly adding an empty file. The map is only
  // filled once a case has copied sound_ into files_.
  std::string& Bytes(const std::string& name) { return files_.at(name); }
  // Writes little-endian, low byte first: 501 becomes F5 01 00 00. There is no bounds check, so
  // the caller must keep at + 3 inside bytes.
  static void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  }
  static std::uint32_t Get32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // Reads from the highest byte down, so the bytes 01 02 00 00 give 0x0201, which is 513.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  }

  // Every name here is read after indexing, written back for each case and removed in
  // AMissingFileOrCatalogIsNamed, so all six must exist in a sound catalog.
  static constexpr const char* kFiles[] = {"WordMap.bin",   "WordPos.bin", "DictRoot.bin",
                                           "DictWords.bin", "FileMap.bin", "FileNames.bin"};
  std::map<std::string, std::string> sound_;
  std::map<std::string, std::string> files_;
};

TEST_F(CheckCommandTest, ASoundCatalogPassesAndIsSearched) {
  const Outcome checked = Quorvan({"check"});
  EXPECT_EQ(checked.code, cli::kExitOk) << checked.out << checked.err;
  EXPECT_TRUE(Contains(checked.out, "is sound: 3 documents")) << checked.out;
  const Outcome found = Quorvan({"search", "harbour"});
  EXPECT_EQ(found.code, cli::kExitOk) << found.err;
  EXPECT_TRUE(Contains(found.out, "2 documents found")) << found.out;
}

TEST_F(CheckCommandTest, EachDamageIsNamedAndASearchMeetingItSaysSo) {
  // Offsets: a dictionary entry k at 4 + 12k (text, count, chain head); a
  // file record k at 4 + 216k (id, words, excerpt, name offset at +208); a
  // word index record i at 4 + 16i (document, count, reserved, slot, link).
  struct Case {
    const char* name;
    std::function<void(CheckCommandTest&)> damage;
    const char* reported;  // part of the check's output
    bool seenAtOpen;       // a search refuses the catalog
  };
  // Sizes follow from the layouts: DictRoot holds one 120004-byte block (4 + 12 × 10000), so
  // cutting 10 bytes leaves 119994. FileMap's 108004 bytes are 4 + 216 × 500, and FileNames' 25004
  // bytes fit neither DictRoot's nor DictWords' block. A 1 MiB WordMap holds (1048576 − 4) / 16 =
  // 65535 records, far fewer than 0x00FFFFFF. The cases with seenAtOpen set concern sizes and
  // counts; the per-record ones are only found by the full check.
  const Case cases[] = {
      {"word index cut short", [](auto& t) { t.Bytes("WordMap.bin").resize(1000); },
       "WordMap.bin: 1000 bytes is not a whole number of megabytes", true},
      {"word index emptied", [](auto& t) { t.Bytes("WordMap.bin").clear(); },
       "WordMap.bin: too short to hold its count", true},
      {"dictionary cut short",
       [](auto& t) { t.Bytes("DictRoot.bin").resize(t.Bytes("DictRoot.bin").size() - 10); },
       "DictRoot.bin: 119994 bytes is not a whole number of 120004-byte blocks", true},
      {"dictionary and file table swapped",
       [](auto& t) { std::swap(t.Bytes("DictRoot.bin"), t.Bytes("FileMap.bin")); },
       "DictRoot.bin: 108004 bytes is not a whole number", true},
      {"word texts and paths swapped",
       [](auto& t) { std::swap(t.Bytes("DictWords.bin"), t.Bytes("FileNames.bin")); },
       "DictWords.bin: 25004 bytes is not a whole number", true},
      {"word index files swapped",
       [](auto& t) { std::swap(t.Bytes("WordMap.bin"), t.Bytes("WordPos.bin")); },
       "WordMap.bin: record 0", false},
      {"record count beyond the file",
       [](auto& t) { Put32(t.Bytes("WordMap.bin"), 0, 0x00FFFFFF); },
       "WordMap.bin: says 16777215 in use but holds only 65535", true},
      {"block used beyond its capacity", [](auto& t) { Put32(t.Bytes("FileMap.bin"), 0, 501); },
       "FileMap.bin: block 0 says 501 in use, more than its 500", true},
      {"chain head out of range",
       [](auto& t) { Put32(t.Bytes("DictRoot.bin"), 4 + 12 * 0 + 8, 4000); },
       "DictRoot.bin: word 0: its chain reaches record 4000", false},
      {"word text offset out of range",
       [](auto& t) { Put32(t.Bytes("DictRoot.bin"), 4 + 12 * 1, 99999); },
       "DictRoot.bin: word 1: its text (offset 99999) is not in DictWords.bin", false},
      {"path offset out of range",
       [](auto& t) { Put32(t.Bytes("FileMap.bin"), 4 + 216 * 2 + 212, 30000); },
       "FileMap.bin: record 2: its path (offset 30000) is not in FileNames.bin", false},
      {"record id out of place", [](auto& t) { Put32(t.Bytes("FileMap.bin"), 4 + 216 * 1, 7); },
       "FileMap.bin: record 1 carries the id 7", false},
      {"slots beyond those in use",
       [](auto& t) { Put32(t.Bytes("WordMap.bin"), 4 + 16 * 2 + 8, 1000000); },
       "WordMap.bin: record 2 starts at slot 1000000", false},
      {"record of an unknown document",
       [](auto& t) { Put32(t.Bytes("WordMap.bin"), 4 + 16 * 0, 9); },
       "WordMap.bin: record 0 names document 9", false},
      {"chain linking forwards", [](auto& t) { Put32(t.Bytes("WordMap.bin"), 4 + 16 * 3 + 12, 3); },
       "WordMap.bin: record 3 links forwards to record 3", false},
      {"position beyond its document", [](auto& t) { Put32(t.Bytes("WordPos.bin"), 4, 5000); },
       "beyond its document's", false},
      {"word index data past the count", [](auto& t) { t.Bytes("WordPos.bin")[5000] = 1; },
       "WordPos.bin: byte 5000 past the used part is not zero", false},
      {"excerpt without an end",
       [](auto& t) { std::memset(&t.Bytes("FileMap.bin")[4 + 8], 'x', 204); },
       "FileMap.bin: record 0: its excerpt has no end", false},
  };
  // The memset case writes 'x' over bytes 12 to 215 of record 0, which runs to the record's end at
  // 216 and leaves the excerpt without a terminator.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files_ = sound_;
    c.damage(*this);
    // All six files are rewritten for every case, which puts back whatever the previous case
    // damaged. In the swap cases each name receives the other file's bytes.
    for (const auto& [name, bytes] : files_) env_.WriteFile(File(name), bytes);

    const Outcome checked = Quorvan({"check"});
    EXPECT_EQ(checked.code, cli::kExitNo) << checked.out;
    EXPECT_TRUE(Contains(checked.out, c.reported)) << checked.out;
    EXPECT_TRUE(Contains(checked.out, "is damaged")) << checked.out;

    const Outcome searched = Quorvan({"search", "harbour"});
    if (c.seenAtOpen) {
      EXPECT_EQ(searched.code, cli::kExitFailed) << searched.out;
      // A refused search reports the check's own text inside "is damaged (", so scripts see the
      // same reason from both commands.
      EXPECT_TRUE(Contains(searched.err, "is damaged (" + std::string(c.reported))) << searched.err;
      EXPECT_FALSE(Contains(searched.out, "documents found")) << searched.out;
      // The refused search must neither repair nor rewrite any file.
      for (const auto& [name, bytes] : files_) {
        EXPECT_EQ(env_.ReadFile(File(name)), bytes) << name << " changed by the refused search";
      }
    }
  }
}

// FileNames.bin grown past 2 GB with empty blocks (a sparse file): the check
// at a search's open steps to its last block header and finds it empty. A
// 32-bit build cannot read the file whole for the full check, and says so.
TEST_F(CheckCommandTest, ABlockFilePastTwoGigabytesIsCheckedToItsEnd) {
  // 2^31 / 25004 is 85885 whole blocks. Adding 2 gives 85887 blocks, or 2147518548 bytes, just
  // past 2^31. The growth is zero-filled, so the last block's header counts zero entries.
  const std::uint64_t blocks = (std::uint64_t{1} << 31) / 25004 + 2;
  if (!env_.ResizeFile(File("FileNames.bin"), blocks * 25004)) {
    GTEST_SKIP() << "no sparse file past 2 GB here";
  }
  const Outcome searched = Quorvan({"search", "harbour"});
  EXPECT_EQ(searched.code, cli::kExitFailed) << searched.out;
  EXPECT_TRUE(Contains(searched.err, "FileNames.bin: the last block is empty")) << searched.err;
  // Only a build with 4-byte pointers asserts the full check's result here.
  if (sizeof(void*) == 4) {
    const Outcome checked = Quorvan({"check"});
    EXPECT_EQ(checked.code, cli::kExitNo) << checked.out;
    EXPECT_TRUE(Contains(checked.out, "FileNames.bin: cannot be read")) << checked.out;
  }
}

// With one file gone the check answers kExitNo and names that file. With all six gone it answers
// kExitNoCatalog on stderr instead.
TEST_F(CheckCommandTest, AMissingFileOrCatalogIsNamed) {
  env_.Remove(File("WordPos.bin"));
  Outcome checked = Quorvan({"check"});
  EXPECT_EQ(checked.code, cli::kExitNo);
  EXPECT_TRUE(Contains(checked.out, "WordPos.bin: missing")) << checked.out;
  EXPECT_FALSE(env_.Exists(File("WordPos.bin"))) << "the check creates nothing";

  for (const char* name : kFiles) env_.Remove(File(name));
  checked = Quorvan({"check"});
  EXPECT_EQ(checked.code, cli::kExitNoCatalog);
  EXPECT_TRUE(Contains(checked.err, "no catalog in")) << checked.err;
}

}  // namespace
}  // namespace quorvan::test
