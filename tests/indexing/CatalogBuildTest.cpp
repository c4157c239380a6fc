/*
 * Checks that EngineCore::BuildCatalog writes its six catalog files byte for byte. The first test
 * rebuilds each expected file in memory with little-endian writers at fixed offsets and sizes,
 * then compares it with what the build wrote. The second test checks that a file's filter kind
 * comes from the ExtensionMap setting or from an explicit kind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "core/EngineCore.h"

namespace quorvan {
namespace {

// Little-endian writers for the expected files.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
  // The string must already be long enough, because operator[] does not grow it.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void PutU16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}
void PutText(std::string& bytes, std::size_t at, const std::string& text) {
  // Copies no terminator; the zero-filled buffer supplies one.
  std::memcpy(bytes.data() + at, text.data(), text.size());
}

// Marks an occurrence record that has no earlier record for the same word.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::size_t kMegabyte = 1048576;

TEST(CatalogBuildTest, BuildsTheSixFilesOfAKnownCatalog) {
  test::TestEnv env;
  env.UseCatalogFolder();
  env.SetSetting("index", "UnicodeText", "0");  // text as its bytes, as on Windows
  env.WriteFile("docs/a.txt", "the cat\r\nThe dog 42");
  env.WriteFile("docs/b.htm", "<p>Cat &amp; dog</p>");
  env.WriteFile("docs/notes.doc", "no filter for this kind");
  env.WriteFile("docs/bom.txt", "\xEF\xBB\xBFthe");
  const std::string a = env.Path("docs/a.txt"), b = env.Path("docs/b.htm"),
                    bom = env.Path("docs/bom.txt");
  {
    EngineCore core;
    ASSERT_EQ(
        core.BuildCatalog({a, b, env.Path("docs/notes.doc"), bom, env.Path("docs/missing.txt")}),
        result::Ok);
    EXPECT_EQ(core.documentsIndexed(), 2) << "the file with a byte-order mark is not counted";
  }

  // Dictionary, in order of first occurrence: the, cat, dog, 42.
  std::string dictRoot(120004, '\0');
  // A count of 4 followed by a 12-byte entry per word, whose first field is the word's offset in
  // the words file: 0, 4, 8 and 12.
  PutU32(dictRoot, 0, 4);
  const std::uint32_t entries[4][3] = {{0, 2, 3}, {4, 2, 4}, {8, 2, 5}, {12, 1, 2}};
  for (int i = 0; i < 4; ++i) {
    for (int f = 0; f < 3; ++f) PutU32(dictRoot, 4 + 12 * i + 4 * f, entries[i][f]);
  }
  std::string dictWords(100004, '\0');
  PutU32(dictWords, 0, 15);
  // The literal is split after dog's terminator because \0 followed directly by 42 would read as
  // the octal escape \042; the explicit length 15 keeps the embedded zeros, 4+4+4+3 bytes.
  PutText(dictWords, 4,
          std::string("the\0cat\0dog\0"
                      "42\0",
                      15));

  // Documents 0 (a.txt), 1 (b.htm) and 2 (bom.txt: registered, not indexed).
  std::string fileMap(108004, '\0');
  std::string fileNames(25004, '\0');
  // A count, then a 216-byte record per document: its number, its word count, its excerpt at
  // offset 8 and its name offset at offset 212.
  PutU32(fileMap, 0, 3);
  const std::string paths[3] = {a, b, bom};
  const std::uint32_t wordCounts[3] = {5, 2, 0};
  // Excerpts are the words, each followed by a space; markup and the &amp; entity leave nothing
  // behind.
  const char* excerpts[3] = {"the cat The dog 42 ", "Cat dog ", ""};
  std::uint32_t nameOffset = 0;
  for (std::uint32_t d = 0; d < 3; ++d) {
    std::size_t at = 4 + 216 * d;
    PutU32(fileMap, at, d);
    PutU32(fileMap, at + 4, wordCounts[d]);
    PutText(fileMap, at + 8, excerpts[d]);
    PutU32(fileMap, at + 212, nameOffset);
    PutText(fileNames, 4 + nameOffset, paths[d]);
    // Names are stored back to back with terminators, so each offset is the previous one plus its
    // path length plus one; the file starts with the total.
    nameOffset += static_cast<std::uint32_t>(paths[d].size()) + 1;
  }
  PutU32(fileNames, 0, nameOffset);

  // Occurrence records, per document in bucket order: cat (bucket 40),
  // dog (99), 42 (258), the (325).
  std::string wordMap(5 * kMegabyte, '\0');
  std::string wordPos(5 * kMegabyte, '\0');
  struct Record {
    std::uint32_t document;
    std::uint16_t count;
    std::uint32_t firstSlot, previous;
  };
  // Each 16-byte record holds a document, a 16-bit count, its first slot and the index of the same
  // word's record in an earlier document. Records 4 and 5, cat and dog in b.htm, point back to 0
  // and 1.
  const Record records[6] = {{0, 1, 0, kNone}, {0, 1, 1, kNone}, {0, 1, 2, kNone},
                             {0, 2, 3, kNone}, {1, 1, 5, 0},     {1, 1, 6, 1}};
  PutU32(wordMap, 0, 6);
  for (int i = 0; i < 6; ++i) {
    std::size_t at = 4 + 16 * i;
    PutU32(wordMap, at, records[i].document);
    PutU16(wordMap, at + 4, records[i].count);
    PutU32(wordMap, at + 8, records[i].firstSlot);
    PutU32(wordMap, at + 12, records[i].previous);
  }
  // Each slot is a 1-based word position. In a.txt cat is 2nd, dog 4th, 42 5th and the 1st and
  // 3rd; in b.htm cat is 1st and dog 2nd.
  const std::uint32_t slots[7] = {2, 4, 5, 1, 3, 1, 2};
  PutU32(wordPos, 0, 7);
  for (int j = 0; j < 7; ++j) PutU32(wordPos, 4 + 4 * j, slots[j]);

  const std::pair<const char*, const std::string*> expected[] = {
      {"DictRoot.bin", &dictRoot},   {"DictWords.bin", &dictWords}, {"FileMap.bin", &fileMap},
      {"FileNames.bin", &fileNames}, {"WordMap.bin", &wordMap},     {"WordPos.bin", &wordPos},
  };
  for (const auto& [name, bytes] : expected) {
    std::string actual = env.ReadFile(std::string("catalog/") + name);
    ASSERT_EQ(actual.size(), bytes->size()) << name;
    // Comparing whole strings keeps the failure short; on a mismatch it reports the index of the
    // first differing byte.
    EXPECT_TRUE(actual == *bytes)
        << name << " differs at byte "
        << std::mismatch(actual.begin(), actual.end(), bytes->begin()).first - actual.begin();
  }
}

TEST(CatalogBuildTest, KindsFromTheSettingsOrGivenExplicitly) {
  test::TestEnv env;
  env.UseCatalogFolder();
  env.SetSetting("ExtensionMap", "page", "@html");
  env.WriteFile("one.page", "<b>bold</b>");
  env.WriteFile("two.txt", "plain");
  env.WriteFile("three.dat", "<i>marked</i>");
  EngineCore core;
  ASSERT_EQ(core.BuildCatalog(std::vector<EngineCore::CatalogSource>{
                {env.Path("one.page"), kFilterNone},
                {env.Path("two.txt"), kFilterNone},  // not in this map
                {env.Path("three.dat"), kFilterHtml}}),
            result::Ok);
  // two.txt has no kind from this map and none given, so it is left out.
  ASSERT_EQ(core.fileTable()->count(), 2u);
  // Both excerpts lack their tags, so one.page went through the HTML filter by the extension map
  // and three.dat by the kind given explicitly.
  EXPECT_STREQ(core.fileTable()->Lookup(0, nullptr)->excerpt, "bold ");
  EXPECT_STREQ(core.fileTable()->Lookup(1, nullptr)->excerpt, "marked ");
  EXPECT_EQ(core.filter(kFilterText), nullptr) << "filters live only during the build";
}

}  // namespace
}  // namespace quorvan
