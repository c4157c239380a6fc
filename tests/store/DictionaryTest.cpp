#include "store/Dictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/TestEnv.h"
#include "store/BlockBytes.h"

namespace quorvan {
namespace {

using namespace std::string_view_literals;
using test::BlockBytes;
using test::PutText;
using test::PutU32;

constexpr std::size_t kRootBytes = sizeof(DictRootBlock);
constexpr std::size_t kWordBytes = sizeof(DictWordsBlock);

DictEntry* Insert(Dictionary& dictionary, const std::string& word) {
  return dictionary.FindOrInsert(word.c_str(), HashWord(word.c_str()), true);
}

DictEntry* Find(Dictionary& dictionary, const std::string& word) {
  return dictionary.FindOrInsert(word.c_str(), HashWord(word.c_str()), false);
}

std::string TextOf(const Dictionary& dictionary, const DictEntry* entry) {
  const char* text = dictionary.WordText(entry->wordOffset);
  return text ? text : "<none>";
}

// Every entry the entry runs list whose text resolves: its offset and text,
// in the order listed.
std::vector<std::pair<std::uint32_t, std::string>> ListedWords(const Dictionary& dictionary) {
  std::vector<std::pair<std::uint32_t, std::string>> words;
  for (std::size_t run = 0; run < dictionary.EntryRunCount(); ++run) {
    for (const DictEntry& entry : dictionary.EntryRun(run)) {
      const char* text = dictionary.WordText(entry.wordOffset);
      if (text != nullptr) words.emplace_back(entry.wordOffset, text);
    }
  }
  return words;
}

// (root block, entry number) of an entry: how it is identified across a reload.
std::pair<std::size_t, std::size_t> PlaceOf(const Dictionary& dictionary, const DictEntry* entry) {
  for (std::size_t b = 0; b < dictionary.RootBlockCount(); ++b) {
    const DictEntry* first = dictionary.RootBlock(b).entries;
    if (entry >= first && entry < first + DictRootBlock::kCapacity) {
      return {b, static_cast<std::size_t>(entry - first)};
    }
  }
  return {SIZE_MAX, SIZE_MAX};
}

TEST(FoldCharTest, FoldsLettersAndTablePairsOneStepFirstPairWins) {
  const std::pair<unsigned, unsigned> cases[] = {
      {'A', 'a'},   {'Z', 'z'},   {'a', 'a'},   {'@', '@'},   {'[', '['},   {'0', '0'},
      {0xE8, 0xE7}, {0xC8, 0xE8}, {0xD1, 0xD0}, {0xC1, 0xE1}, {0x80, 0x87}, {0x98, 0xFF},
      {0xDD, 0xFD}, {0xE1, 0xE1}, {0xE7, 0xE7}, {0xFF, 0xFF}, {0xDE, 0xDE}, {0xDF, 0xDF}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(FoldChar(static_cast<std::uint8_t>(in)), out) << "byte " << in;
  }
  int changedHigh = 0;
  for (unsigned c = 0x80; c < 0x100; ++c)
    changedHigh += FoldChar(static_cast<std::uint8_t>(c)) != c;
  EXPECT_EQ(changedHigh, 31);
}

TEST(CompareWordsTest, FoldedSignedDifferenceOrPrefixOrder) {
  const struct {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"abc", "ab", 1},
      {"ab", "abc", -1},
      {"", "", 0},
      {"Word", "wORD", 0},
      {"a", "b", -1},
      {"b", "a", 1},
      {"", "a", -1},
      {"\xC9t\xC9", "\xE9T\xE9", 0},
      // Folded bytes are signed: 0xE1 is -31, 'a' is 97.
      {"\xE1", "a", -128},
      // 0xC8 folds to 0xE8 (-24), 0xE8 to 0xE7 (-25): not equal.
      {"\xC8", "\xE8", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareWords(c.a, c.b), c.expected) << c.a << " / " << c.b;
  }
}

TEST(HashWordTest, ShiftsInSignedFoldedBytesLowTenBits) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"a", 97},
      {"ab", 486},
      {"AB", 486},
      {"\xE1", 993},
      {"", 0},
      {"\xC1", 993},
      // 97*64 + 98*16 + 99*4 + 100 = 8272; 8272 mod 1024 = 80.
      {"abcd", 80}};
  for (const auto& [word, expected] : cases) EXPECT_EQ(HashWord(word), expected) << word;
}

TEST(DictionaryTest, CaseVariantsShareOneEntryWithTheFirstSpelling) {
  Dictionary dictionary;
  EXPECT_EQ(Find(dictionary, "Word"), nullptr);
  EXPECT_EQ(dictionary.RootBlockCount(), 0u);

  DictEntry* entry = Insert(dictionary, "Word");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->occurrenceCount, 0u);
  EXPECT_EQ(entry->chainHead, kNoRecord);
  EXPECT_EQ(entry->wordOffset, 0u);
  EXPECT_EQ(Insert(dictionary, "WORD"), entry);
  EXPECT_EQ(Find(dictionary, "word"), entry);
  EXPECT_EQ(TextOf(dictionary, entry), "Word");
  EXPECT_EQ(dictionary.RootBlock(0).used, 1u);
  EXPECT_EQ(dictionary.WordBlock(0).used, 5u);
  EXPECT_EQ(dictionary.Bucket(HashWord("word")).size(), 1u);
}

TEST(DictionaryTest, WordTextResolvesOnlyCompleteStoredTexts) {
  Dictionary dictionary;
  Insert(dictionary, "alpha");
  Insert(dictionary, "beta");
  EXPECT_STREQ(dictionary.WordText(6), "beta");
  EXPECT_STREQ(dictionary.WordText(8), "ta");   // inside a text: still a complete text
  EXPECT_EQ(dictionary.WordText(11), nullptr);  // at used
  EXPECT_EQ(dictionary.WordText(100000), nullptr);
  EXPECT_EQ(dictionary.WordText(kNoText), nullptr);
}

TEST(DictionaryTest, WordTextsGoToTheFirstBlockWithRoom) {
  // A word of n bytes fits a block whose used is at most 99,999 - n.
  const struct {
    std::size_t first;   // length of the word that fills block 0 first
    std::size_t second;  // length of the next word
    std::uint32_t secondOffset;
  } cases[] = {
      {99999, 1, 100000},  // 99,999 bytes fill an empty block exactly
      {99997, 1, 99998},   // used 99,998 = 99,999 - 1: still fits
      {99998, 1, 100000},  // used 99,999: does not
      {0, 99998, 1},       // the empty word takes one byte
  };
  for (const auto& c : cases) {
    Dictionary dictionary;
    const DictEntry* first = Insert(dictionary, std::string(c.first, 'a'));
    const DictEntry* second = Insert(dictionary, std::string(c.second, 'b'));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->wordOffset, 0u);
    EXPECT_EQ(second->wordOffset, c.secondOffset) << c.first << " then " << c.second;
    EXPECT_EQ(TextOf(dictionary, second), std::string(c.second, 'b'));
    // Found again in any case, also where the text ends at its block's last byte.
    EXPECT_EQ(Find(dictionary, std::string(c.second, 'B')), second) << c.first;
  }
  Dictionary full;
  Insert(full, std::string(99999, 'a'));
  EXPECT_EQ(full.WordBlock(0).used, 100000u);
}

TEST(DictionaryTest, RefusesWordsLongerThanABlockCanHold) {
  Dictionary dictionary;
  const std::string tooLong(kMaxWordLength + 1, 'x');
  EXPECT_EQ(Insert(dictionary, tooLong), nullptr);
  EXPECT_EQ(dictionary.RootBlockCount(), 0u);
  EXPECT_EQ(dictionary.WordBlockCount(), 0u);
  EXPECT_TRUE(dictionary.Bucket(HashWord(tooLong.c_str())).empty());
  EXPECT_EQ(dictionary.FindOrInsert("x", kWordBuckets, true), nullptr);
  EXPECT_EQ(dictionary.FindOrInsert(nullptr, 0, true), nullptr);
}

// Words w0, w1, ... with 10,001 entries: two root blocks.
void FillPastOneRootBlock(Dictionary& dictionary, std::vector<DictEntry*>& entries) {
  for (int i = 0; i <= 10000; ++i) {
    entries.push_back(Insert(dictionary, std::string("w").append(std::to_string(i))));
    ASSERT_NE(entries.back(), nullptr);
  }
}

TEST(DictionaryTest, TheTenThousandFirstEntryStartsASecondRootBlock) {
  Dictionary dictionary;
  std::vector<DictEntry*> entries;
  FillPastOneRootBlock(dictionary, entries);
  ASSERT_EQ(dictionary.RootBlockCount(), 2u);
  EXPECT_EQ(dictionary.RootBlock(0).used, 10000u);
  EXPECT_EQ(dictionary.RootBlock(1).used, 1u);
  EXPECT_EQ(entries[10000], &dictionary.RootBlock(1).entries[0]);
  // Entries and texts have not moved.
  EXPECT_EQ(entries[0], &dictionary.RootBlock(0).entries[0]);
  EXPECT_EQ(TextOf(dictionary, entries[0]), "w0");
  EXPECT_EQ(Find(dictionary, "W9999"), entries[9999]);
}

TEST(DictionaryFileTest, SaveAndLoadGiveTheSameEntriesAndBuckets) {
  test::TestEnv env;
  env.UseCatalogFolder();
  Dictionary saved;
  std::vector<DictEntry*> entries;
  FillPastOneRootBlock(saved, entries);
  entries[5]->occurrenceCount = 3;
  entries[5]->chainHead = 77;
  ASSERT_EQ(saved.Save(env.CatalogFolder()), result::Ok);
  EXPECT_EQ(env.FileSize("catalog/DictRoot.bin"), 2 * kRootBytes);
  EXPECT_EQ(env.FileSize("catalog/DictWords.bin"), kWordBytes);

  Dictionary loaded;
  loaded.Load(env.CatalogFolder());
  ASSERT_EQ(loaded.RootBlockCount(), 3u);
  ASSERT_EQ(loaded.WordBlockCount(), 2u);
  EXPECT_EQ(loaded.RootBlock(2).used, 0u);
  EXPECT_EQ(loaded.WordBlock(1).used, 0u);
  for (std::size_t b = 0; b < 2; ++b) {
    ASSERT_EQ(loaded.RootBlock(b).used, saved.RootBlock(b).used);
    EXPECT_EQ(std::memcmp(loaded.RootBlock(b).entries, saved.RootBlock(b).entries,
                          loaded.RootBlock(b).used * sizeof(DictEntry)),
              0);
  }
  EXPECT_EQ(std::memcmp(&loaded.WordBlock(0), &saved.WordBlock(0), kWordBytes), 0);
  for (std::uint32_t bucket = 0; bucket < kWordBuckets; ++bucket) {
    ASSERT_EQ(loaded.Bucket(bucket).size(), saved.Bucket(bucket).size()) << bucket;
    for (std::size_t i = 0; i < saved.Bucket(bucket).size(); ++i) {
      EXPECT_EQ(PlaceOf(loaded, loaded.Bucket(bucket)[i]), PlaceOf(saved, saved.Bucket(bucket)[i]));
    }
  }
  const DictEntry* reloaded = Find(loaded, "W5");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->occurrenceCount, 3u);
  EXPECT_EQ(reloaded->chainHead, 77u);

  // Every word is listed once, in the order stored, however the dictionary was opened.
  std::vector<std::pair<std::uint32_t, std::string>> stored;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    stored.emplace_back(entries[i]->wordOffset, "w" + std::to_string(i));
  }
  EXPECT_EQ(ListedWords(saved), stored);
  EXPECT_EQ(ListedWords(loaded), stored);
  Dictionary mapped;
  mapped.LoadForSearching(env.CatalogFolder());
  EXPECT_EQ(ListedWords(mapped), stored);
  const DictEntry* found = Find(mapped, "W5");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(mapped.EntryText(*found), "w5");  // read from the mapping
}

TEST(DictionaryFileTest, AfterAReloadShortWordsFillOlderBlocksAndEntriesTheEmptyOne) {
  test::TestEnv env;
  env.UseCatalogFolder();
  {
    Dictionary saved;
    Insert(saved, "apple");
    ASSERT_EQ(saved.Save(env.CatalogFolder()), result::Ok);
  }
  Dictionary loaded;
  loaded.Load(env.CatalogFolder());
  const DictEntry* pear = Insert(loaded, "pear");
  const DictEntry* big = Insert(loaded, std::string(99990, 'z'));
  ASSERT_NE(pear, nullptr);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(pear->wordOffset, 6u);      // block 0, after "apple"
  EXPECT_EQ(big->wordOffset, 100000u);  // no room in block 0: the empty block
  EXPECT_EQ(pear, &loaded.RootBlock(1).entries[0]);
  EXPECT_EQ(loaded.RootBlock(0).used, 1u);
  EXPECT_EQ(Find(loaded, "APPLE"), &loaded.RootBlock(0).entries[0]);
}

TEST(DictionaryFileTest, SavedBlocksMatchTheLayoutByteForByte) {
  test::TestEnv env;
  env.UseCatalogFolder();
  Dictionary dictionary;
  DictEntry* apple = Insert(dictionary, "Apple");
  Insert(dictionary, "pear");
  Insert(dictionary, "APPLE");
  Insert(dictionary, "Zo\xC9");
  apple->occurrenceCount = 7;
  apple->chainHead = 0x01020304;
  ASSERT_EQ(dictionary.Save(env.CatalogFolder()), result::Ok);

  std::string root = BlockBytes(kRootBytes, 3);
  const std::uint32_t fields[3][3] = {{0, 7, 0x01020304}, {6, 0, kNoRecord}, {11, 0, kNoRecord}};
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t f = 0; f < 3; ++f) PutU32(root, 4 + 12 * k + 4 * f, fields[k][f]);
  }
  std::string words = BlockBytes(kWordBytes, 15);
  PutText(words, 0, "Apple\0pear\0Zo\xC9\0"sv);
  EXPECT_TRUE(env.ReadFile("catalog/DictRoot.bin") == root);
  EXPECT_TRUE(env.ReadFile("catalog/DictWords.bin") == words);
}

TEST(DictionaryFileTest, MissingFilesLoadEmptyAndAnEmptyDictionarySavesEmptyFiles) {
  test::TestEnv env;
  env.UseCatalogFolder();
  Dictionary dictionary;
  Insert(dictionary, "stale");
  dictionary.Load(env.CatalogFolder());
  EXPECT_EQ(Find(dictionary, "stale"), nullptr);
  ASSERT_EQ(dictionary.RootBlockCount(), 1u);
  ASSERT_EQ(dictionary.WordBlockCount(), 1u);
  EXPECT_EQ(dictionary.RootBlock(0).used, 0u);
  EXPECT_EQ(dictionary.WordBlock(0).used, 0u);

  ASSERT_EQ(dictionary.Save(env.CatalogFolder()), result::Ok);
  EXPECT_TRUE(env.Exists("catalog/DictRoot.bin"));
  EXPECT_TRUE(env.Exists("catalog/DictWords.bin"));
  EXPECT_EQ(env.FileSize("catalog/DictRoot.bin"), 0u);
  EXPECT_EQ(env.FileSize("catalog/DictWords.bin"), 0u);
}

TEST(DictionaryFileTest, SaveIntoAMissingFolderIsNotReadyEvenWhenEmpty) {
  test::TestEnv env;
  const std::string missing = env.Path("missing\\");
  Dictionary dictionary;
  EXPECT_EQ(dictionary.Save(missing), result::NotReady);
  Insert(dictionary, "word");
  EXPECT_EQ(dictionary.Save(missing), result::NotReady);
}

// Damaged catalogs. Word blocks: text "alpha\0beta\0" (11 bytes).
class DamagedDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.UseCatalogFolder(); }

  // Root blocks with `used` and the given word offsets, then the word blocks.
  void Write(std::uint32_t rootUsed, const std::vector<std::uint32_t>& offsets,
             const std::vector<std::string>& wordBlocks) {
    std::string root = BlockBytes(kRootBytes, rootUsed);
    for (std::size_t k = 0; k < offsets.size(); ++k) {
      PutU32(root, 4 + 12 * k, offsets[k]);
      PutU32(root, 4 + 12 * k + 8, kNoRecord);
    }
    env_.WriteFile("catalog/DictRoot.bin", root);
    std::string words;
    for (const std::string& block : wordBlocks) words += block;
    env_.WriteFile("catalog/DictWords.bin", words);
  }

  static std::string AlphaBeta(std::uint32_t used) {
    std::string block = BlockBytes(kWordBytes, used);
    PutText(block, 0, "alpha\0beta\0"sv);
    return block;
  }

  test::TestEnv env_;
  Dictionary dictionary_;
};

TEST_F(DamagedDictionaryTest, EntriesWhoseTextDoesNotResolveJoinNoBucket) {
  // Offsets: a good one, one beyond the blocks, one at the used mark, one in a
  // text whose NUL lies beyond used (used 8 cuts "beta").
  Write(4, {0, 300000, 8, 6}, {AlphaBeta(8)});
  dictionary_.Load(env_.CatalogFolder());
  EXPECT_NE(Find(dictionary_, "alpha"), nullptr);
  EXPECT_EQ(Find(dictionary_, "beta"), nullptr);
  std::size_t bucketed = 0;
  for (std::uint32_t b = 0; b < kWordBuckets; ++b) bucketed += dictionary_.Bucket(b).size();
  EXPECT_EQ(bucketed, 1u);
  for (std::size_t k = 1; k < 4; ++k) {
    EXPECT_EQ(dictionary_.RootBlock(0).entries[k].wordOffset, kNoText) << k;
  }
}

TEST_F(DamagedDictionaryTest, NewWordsNeverTakeTheTextOfADamagedEntry) {
  // used 6 covers "alpha" only; the entry of "beta" lies in the free part.
  Write(2, {0, 6}, {AlphaBeta(6)});
  dictionary_.Load(env_.CatalogFolder());
  const DictEntry* gamma = Insert(dictionary_, "gamma");
  ASSERT_NE(gamma, nullptr);
  EXPECT_EQ(gamma->wordOffset, 6u);
  const DictEntry& damaged = dictionary_.RootBlock(0).entries[1];
  EXPECT_EQ(dictionary_.WordText(damaged.wordOffset), nullptr);
  EXPECT_EQ(Find(dictionary_, "gamma"), gamma);
  EXPECT_EQ(dictionary_.Bucket(HashWord("gamma")).size(), 1u);
  EXPECT_EQ(TextOf(dictionary_, &dictionary_.RootBlock(0).entries[0]), "alpha");
}

TEST_F(DamagedDictionaryTest, OfEntriesSpelledAlikeTheFirstLinkedIsFound) {
  // Three entries whose words fold alike (only a damaged or hand-made file
  // holds such), the first of them with a text that does not resolve: the
  // look-up gives the first entry linked into the bucket, and nothing is added.
  std::string block = BlockBytes(kWordBytes, 16);
  PutText(block, 0, "Alpha\0ALPHA\0xyz"sv);
  Write(3, {16, 6, 0}, {block});
  dictionary_.Load(env_.CatalogFolder());
  EXPECT_EQ(Find(dictionary_, "alpha"), &dictionary_.RootBlock(0).entries[1]);
  EXPECT_EQ(Insert(dictionary_, "aLpHa"), &dictionary_.RootBlock(0).entries[1]);
  EXPECT_EQ(dictionary_.RootBlock(0).used, 3u);
  EXPECT_EQ(dictionary_.Bucket(HashWord("alpha")).size(), 2u);
}

TEST_F(DamagedDictionaryTest, UsedFieldsBeyondCapacityAreClampedToIt) {
  // A root block claiming 70000 entries holds two real ones, then zeros (which
  // point at offset 0, "alpha"); a word block claiming more than it holds.
  Write(70000, {0, 6}, {AlphaBeta(0xFFFFFFFFu)});
  dictionary_.Load(env_.CatalogFolder());
  EXPECT_EQ(dictionary_.RootBlock(0).used, DictRootBlock::kCapacity);
  EXPECT_EQ(dictionary_.WordBlock(0).used, DictWordsBlock::kCapacity);
  // The real entries come first in their buckets.
  EXPECT_EQ(Find(dictionary_, "alpha"), &dictionary_.RootBlock(0).entries[0]);
  EXPECT_EQ(Find(dictionary_, "beta"), &dictionary_.RootBlock(0).entries[1]);
  // The full block takes no new text.
  const DictEntry* gamma = Insert(dictionary_, "gamma");
  ASSERT_NE(gamma, nullptr);
  EXPECT_EQ(gamma->wordOffset, 100000u);
}

TEST_F(DamagedDictionaryTest, ShortFilesLoseTheirPartialBlock) {
  std::string root = BlockBytes(kRootBytes, 1);
  PutU32(root, 12, kNoRecord);
  env_.WriteFile("catalog/DictRoot.bin", root + root.substr(0, 1000));
  env_.WriteFile("catalog/DictWords.bin", AlphaBeta(11) + AlphaBeta(11).substr(0, kWordBytes - 1));
  dictionary_.Load(env_.CatalogFolder());
  ASSERT_EQ(dictionary_.RootBlockCount(), 2u);
  ASSERT_EQ(dictionary_.WordBlockCount(), 2u);
  EXPECT_EQ(dictionary_.RootBlock(1).used, 0u);
  EXPECT_EQ(dictionary_.WordBlock(1).used, 0u);
  // The lost partial block left no bytes behind.
  EXPECT_EQ(dictionary_.WordBlock(1).text[0], '\0');
  EXPECT_NE(Find(dictionary_, "alpha"), nullptr);
}

TEST_F(DamagedDictionaryTest, AnEmptiedWordBlockIsSavedToKeepLaterOffsets) {
  // Block 0's used was zeroed; "beta" lives in block 1 at offset 100000.
  std::string second = BlockBytes(kWordBytes, 5);
  PutText(second, 0, "beta\0"sv);
  Write(2, {0, 100000}, {AlphaBeta(0), second});
  dictionary_.Load(env_.CatalogFolder());
  EXPECT_EQ(Find(dictionary_, "alpha"), nullptr);
  ASSERT_NE(Find(dictionary_, "beta"), nullptr);
  ASSERT_EQ(dictionary_.Save(env_.CatalogFolder()), result::Ok);
  EXPECT_EQ(env_.FileSize("catalog/DictWords.bin"), 2 * kWordBytes);

  Dictionary reloaded;
  reloaded.Load(env_.CatalogFolder());
  const DictEntry* beta = Find(reloaded, "beta");
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(TextOf(reloaded, beta), "beta");
}

// Loaded for searching, the dictionary reads the files in place and checks an
// entry only when a look-up reaches it; on each kind of damage above it must
// answer as a loaded one, both while look-ups scan the entries (the first
// few) and once they go through the index it then builds.
TEST_F(DamagedDictionaryTest, LoadedForSearchingItAnswersAsLoaded) {
  std::string spelledAlike = BlockBytes(kWordBytes, 16);
  PutText(spelledAlike, 0, "Alpha\0ALPHA\0xyz"sv);
  std::string beta = BlockBytes(kWordBytes, 5);
  PutText(beta, 0, "beta\0"sv);
  std::string root = BlockBytes(kRootBytes, 1);
  const std::function<void()> damages[] = {
      [&] {
        Write(4, {0, 300000, 8, 6}, {AlphaBeta(8)});
      },
      [&] {
        Write(2, {0, 6}, {AlphaBeta(6)});
      },
      [&] {
        Write(3, {16, 6, 0}, {spelledAlike});
      },
      [&] {
        Write(70000, {0, 6}, {AlphaBeta(0xFFFFFFFFu)});
      },
      [&] {
        Write(2, {0, 100000}, {AlphaBeta(0), beta});
      },
      [&] {
        env_.WriteFile("catalog/DictRoot.bin", root + root.substr(0, 1000));
        env_.WriteFile("catalog/DictWords.bin", AlphaBeta(11) + AlphaBeta(11).substr(0, 99));
      },
      [&] {
        env_.Remove("catalog/DictRoot.bin");
        env_.WriteFile("catalog/DictWords.bin", "");
      },
  };
  const std::string folder = env_.UseCatalogFolder();
  const std::vector<std::string> words = {"alpha", "ALPHA", "beta", "Beta", "xyz", "alph", "betas"};
  for (std::size_t d = 0; d < std::size(damages); ++d) {
    damages[d]();
    Dictionary loaded;
    loaded.Load(env_.CatalogFolder());
    Dictionary mapped;
    mapped.LoadForSearching(folder);
    EXPECT_EQ(mapped.RootBlockCount(), 0u) << "read in place, damage " << d;
    for (int round = 0; round < 3; ++round) {
      for (const std::string& word : words) {
        const DictEntry* expected = Find(loaded, word);
        const DictEntry* found = Find(mapped, word);
        ASSERT_EQ(found == nullptr, expected == nullptr) << "damage " << d << ", " << word;
        if (found == nullptr) continue;
        EXPECT_EQ(found->wordOffset, expected->wordOffset) << "damage " << d << ", " << word;
        EXPECT_EQ(TextOf(mapped, found), TextOf(loaded, expected));
      }
    }
    EXPECT_EQ(Insert(mapped, "gamma"), nullptr) << "no new words while searching";
    EXPECT_EQ(ListedWords(mapped), ListedWords(loaded)) << "damage " << d;
  }
}

}  // namespace
}  // namespace quorvan
