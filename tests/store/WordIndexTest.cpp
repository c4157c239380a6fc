/*
 * Checks the file pair that WordIndex keeps in the catalog folder. WordMap.bin holds a 4-byte
 * record count followed by 16-byte records, and WordPos.bin holds a 4-byte slot count followed by
 * 4-byte position slots. Each record names a document, its first slot, its number of positions and
 * the previous record of the same word. A caller-held head index therefore walks one word's chain
 * from newest to oldest. The tests build through AddOccurrences, flush or close, then compare the
 * files byte for byte. They also cover growth of each file, damaged, short or missing files, and
 * the rule that a builder and readers never share the pair.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "store/Dictionary.h"
#include "store/WordIndex.h"

namespace quorvan {
namespace {

// Both the size settings and the expected file sizes are whole multiples of this; SetUp's init of
// "1" makes each new file exactly one kMB.
constexpr std::uint64_t kMB = 1048576;

// memcpy reads the four bytes at any offset without an alignment requirement, in the host's byte
// order, which is the order the index wrote them in on this machine.
std::uint32_t U32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// Each value is appended as its four raw host-order bytes, so U32s({4, 1}) is 8 bytes long and
// matches what the index writes for two u32 fields.
std::string U32s(std::initializer_list<std::uint32_t> values) {
  std::string out;
  for (std::uint32_t v : values) out.append(reinterpret_cast<const char*>(&v), 4);
  return out;
}

// A hand-built WordMapRecord as it lies on disk.
std::string RecordBytes(std::uint32_t document, std::uint16_t count, std::uint32_t firstSlot,
                        std::uint32_t previous) {
  // The 16-byte record is the document id (4 bytes), the position count (2 bytes), two zero
  // padding bytes, the first slot (4 bytes) and the previous record (4 bytes).
  std::string out = U32s({document});
  out.append(reinterpret_cast<const char*>(&count), 2);
  out.append(2, '\0');
  return out + U32s({firstSlot, previous});
}

// An offset at or past the end also gives npos, so a file that ends exactly where the expected
// bytes end counts as all zero.
bool AllZeroFrom(const std::string& bytes, std::size_t offset) {
  return bytes.find_first_not_of('\0', offset) == std::string::npos;
}

class WordIndexTest : public ::testing::Test {
 protected:
  // Every test starts from a catalog folder whose new files are 1 MB each, unless a test overrides
  // the init settings.
  void SetUp() override {
    env_.UseCatalogFolder();
    env_.SetSetting("WordMap", "init", "1");
    env_.SetSetting("WordPos", "init", "1");
  }

  // Appends one record with positions 1..count (at most what was reserved).
  const WordMapRecord* Add(WordIndex& index, std::uint32_t document, std::uint32_t& head,
                           std::uint32_t count) {
    std::uint32_t* slots = nullptr;
    // The returned record's positionCount, not the requested count, bounds the loop below, so the
    // helper never writes past the slots that were actually reserved.
    WordMapRecord* record = index.AddOccurrences(document, head, count, &slots);
    if (record != nullptr) {
      for (std::uint32_t i = 0; i < record->positionCount; ++i) slots[i] = i + 1;
    }
    return record;
  }

  std::string Map() const { return env_.ReadFile("catalog/WordMap.bin"); }
  std::string Pos() const { return env_.ReadFile("catalog/WordPos.bin"); }

  test::TestEnv env_;
};

TEST_F(WordIndexTest, NewPairHasInitialSizesAndFirstRecordAtOffsetFour) {
  // A null value removes the setting, so Open falls back to its default initial size.
  env_.SetSetting("WordMap", "init", nullptr);  // the defaults: 5 MB each
  env_.SetSetting("WordPos", "init", nullptr);
  {
    WordIndex index(env_.CatalogFolder());
    ASSERT_EQ(index.Open(false), result::Ok);
    EXPECT_FALSE(index.isReadOnly());
    EXPECT_EQ(index.recordCount(), 0u);
    EXPECT_EQ(index.slotCount(), 0u);
    // The sizes are checked while the index is open, and again on disk after the destructor has
    // closed it.
    EXPECT_EQ(index.wordMapSize(), 5 * kMB);
    EXPECT_EQ(index.wordPosSize(), 5 * kMB);
  }
  std::string map = Map();
  std::string pos = Pos();
  ASSERT_EQ(map.size(), 5 * kMB);
  ASSERT_EQ(pos.size(), 5 * kMB);
  // A fresh pair holds zero counts in both headers and nothing else, so an empty pair reads as
  // zero records and zero slots.
  EXPECT_TRUE(AllZeroFrom(map, 0));
  EXPECT_TRUE(AllZeroFrom(pos, 0));
}

// Three records of two words in two documents, byte for byte.
TEST_F(WordIndexTest, LayoutOfBothFilesByteForByte) {
  {
    WordIndex index(env_.CatalogFolder());
    ASSERT_EQ(index.Open(false), result::Ok);
    std::uint32_t a = kNoRecord;
    std::uint32_t b = kNoRecord;
    std::uint32_t* slots = nullptr;
    // Each call appends one record to the chain whose head is passed by reference and moves that
    // head to the new record's index, here 0, then 1, then 2.
    ASSERT_NE(index.AddOccurrences(3, a, 2, &slots), nullptr);
    slots[0] = 1;
    slots[1] = 5;
    ASSERT_NE(index.AddOccurrences(3, b, 1, &slots), nullptr);
    slots[0] = 2;
    ASSERT_NE(index.AddOccurrences(7, a, 1, &slots), nullptr);
    slots[0] = 4;
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 1u);
  }
  const std::string map = Map();
  const std::string pos = Pos();
  // With 1 MB files, only the first bytes carry data; the rest must stay zero.
  ASSERT_EQ(map.size(), kMB);
  ASSERT_EQ(pos.size(), kMB);
  // Record 0 (document 3, word a) owns slots 0 and 1, record 1 (word b) owns slot 2, and record 2
  // (document 7, word a) owns slot 3 and points back to record 0. No record points to word b's
  // chain.
  const std::string expectedMap = U32s({3}) + RecordBytes(3, 2, 0, kNoRecord) +
                                  RecordBytes(3, 1, 2, kNoRecord) + RecordBytes(7, 1, 3, 0);
  // The slot count 4 comes first, then the positions in the order the records reserved them: 1 and
  // 5, then 2, then 4.
  const std::string expectedPos = U32s({4, 1, 5, 2, 4});
  EXPECT_EQ(map.substr(0, expectedMap.size()), expectedMap);
  EXPECT_EQ(pos.substr(0, expectedPos.size()), expectedPos);
  EXPECT_TRUE(AllZeroFrom(map, expectedMap.size()));
  EXPECT_TRUE(AllZeroFrom(pos, expectedPos.size()));
}

TEST_F(WordIndexTest, ChainRunsFromNewestDocumentToOldest) {
  std::uint32_t head = kNoRecord;
  std::uint32_t other = kNoRecord;
  {
    WordIndex index(env_.CatalogFolder());
    ASSERT_EQ(index.Open(false), result::Ok);
    // The two chains interleave, so head holds records 0, 2 and 4 and other holds 1, 3 and 5. The
    // walk must follow previousRecord rather than assume that neighbouring records belong
    // together.
    for (std::uint32_t document : {3u, 7u, 12u}) {
      ASSERT_NE(Add(index, document, head, 2), nullptr);
      ASSERT_NE(Add(index, document, other, 1), nullptr);  // interleaved chain
    }
  }
  WordIndex index(env_.CatalogFolder());
  // Reopening for searching reads the counts the builder left in the headers.
  ASSERT_EQ(index.Open(true), result::Ok);
  ASSERT_TRUE(index.isReadOnly());
  std::vector<std::uint32_t> documents;
  for (std::uint32_t at = head; at != kNoRecord;) {
    const WordMapRecord* record = index.GetRecord(at);
    ASSERT_NE(record, nullptr);
    documents.push_back(record->documentId);
    const std::uint32_t* positions = index.GetPositions(*record);
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions[0], 1u);
    EXPECT_EQ(positions[1], 2u);
    at = record->previousRecord;
  }
  EXPECT_EQ(documents, (std::vector<std::uint32_t>{12, 7, 3}));
  EXPECT_EQ(index.GetRecord(6), nullptr);  // the record count ends the file
}

// The position count is stored in 16 bits, so a request for 65537 reserves 65537 - 65536 = 1 slot
// and a request for 65536 reserves none.
TEST_F(WordIndexTest, CountAboveUint16ReservesTheRemainder) {
  WordIndex index(env_.CatalogFolder());
  ASSERT_EQ(index.Open(false), result::Ok);
  std::uint32_t head = kNoRecord;
  std::uint32_t* slots = nullptr;
  const WordMapRecord* record = index.AddOccurrences(1, head, 65537, &slots);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->positionCount, 1);
  EXPECT_EQ(index.slotCount(), 1u);
  record = index.AddOccurrences(1, head, 65536, &slots);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->positionCount, 0);
  // A record with no positions still takes the next free slot as its first slot, while the slot
  // count stays at 1.
  EXPECT_EQ(record->firstSlot, 1u);
  EXPECT_EQ(index.slotCount(), 1u);
}

// With a 1 MB WordMap.bin, records 0 .. 65534 fit (the last ending 12 bytes
// before the end); record 65535 grows the file first, by the "grow" step read
// at that moment (a step of zero or less counts as 1 MB).
TEST_F(WordIndexTest, WordMapGrowsWhenTheNextRecordWouldReachTheEnd) {
  struct Case {
    const char* grow;
    std::uint64_t grownSize;
  };
  for (const Case& c :
       {Case{nullptr, 2 * kMB}, Case{"3", 4 * kMB}, Case{"0", 2 * kMB}, Case{"-2", 2 * kMB}}) {
    SCOPED_TRACE(c.grow == nullptr ? "default" : c.grow);
    // If the step were read at open, this 7 would make the grown size 8 MB for every case.
    env_.SetSetting("WordMap", "grow", "7");  // read at growth, not at open
    WordIndex index(env_.CatalogFolder());
    ASSERT_EQ(index.Open(false), result::Ok);
    env_.SetSetting("WordMap", "grow", c.grow);
    std::uint32_t head = kNoRecord;
    // Records 0..65534 end at byte 4 + 16 * 65535 = 1048564, 12 bytes short of 1048576, so no
    // growth happens yet.
    for (std::uint32_t i = 0; i < 65535; ++i) ASSERT_NE(Add(index, i, head, 1), nullptr);
    EXPECT_EQ(index.wordMapSize(), kMB);
    ASSERT_NE(Add(index, 65535, head, 1), nullptr);
    EXPECT_EQ(index.wordMapSize(), c.grownSize);
    EXPECT_EQ(index.recordCount(), 65536u);
    // Only WordPos.bin's own fill decides its growth; 65536 slots are far below its 262143.
    EXPECT_EQ(index.wordPosSize(), kMB);
    const WordMapRecord* first = index.GetRecord(0);
    const WordMapRecord* last = index.GetRecord(65535);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(first->documentId, 0u);  // kept across the re-mapping
    EXPECT_EQ(last->documentId, 65535u);
    EXPECT_EQ(last->previousRecord, 65534u);
  }
}

// 4 x 65535 slots fill 262140 of the 262143 slots a 1 MB WordPos.bin has room
// for. A record ending one slot before the end fits; one ending exactly at
// the end grows the file first.
TEST_F(WordIndexTest, WordPosGrowsWhenTheRecordWouldEndAtTheEnd) {
  // (1048576 - 4) / 4 = 262143 slots. With 262140 slots used, two more end at 262142, one short of
  // the end, while three end at 262143, exactly at the end.
  for (std::uint32_t last : {2u, 3u}) {
    SCOPED_TRACE(last);
    WordIndex index(env_.CatalogFolder());
    ASSERT_EQ(index.Open(false), result::Ok);
    std::uint32_t head = kNoRecord;
    for (int i = 0; i < 4; ++i) ASSERT_NE(Add(index, i, head, 65535), nullptr);
    const WordMapRecord* record = Add(index, 4, head, last);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->firstSlot, 262140u);
    EXPECT_EQ(index.slotCount(), 262140u + last);
    EXPECT_EQ(index.wordPosSize(), last == 2 ? kMB : 2 * kMB);
    const std::uint32_t* positions = index.GetPositions(*record);
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions[last - 1], last);
  }
}

// One call that fills both files grows each of them once.
TEST_F(WordIndexTest, OneCallGrowsBothFiles) {
  {
    WordIndex index(env_.CatalogFolder());
    ASSERT_EQ(index.Open(false), result::Ok);
    std::uint32_t head = kNoRecord;
    // Four records of 65535 slots each fill 262140 slots without yet growing WordPos.bin.
    for (int i = 0; i < 4; ++i) ASSERT_NE(Add(index, 0, head, 65535), nullptr);
    // Zero-position records raise the record count to 65535 without using slots, so the next
    // record is the first one to need a larger WordMap.bin.
    for (std::uint32_t i = 4; i < 65535; ++i) ASSERT_NE(Add(index, i, head, 0), nullptr);
    ASSERT_EQ(index.wordMapSize(), kMB);
    ASSERT_EQ(index.wordPosSize(), kMB);
    // Three slots end at 262143, exactly at the end of WordPos.bin, and record 65535 no longer
    // fits in WordMap.bin, so this single call must grow both files.
    ASSERT_NE(Add(index, 65535, head, 3), nullptr);
    EXPECT_EQ(index.wordMapSize(), 2 * kMB);
    EXPECT_EQ(index.wordPosSize(), 2 * kMB);
  }
  const std::string map = Map();
  const std::string pos = Pos();
  ASSERT_EQ(map.size(), 2 * kMB);
  ASSERT_EQ(pos.size(), 2 * kMB);
  EXPECT_EQ(U32At(map, 0), 65536u);
  // Record 65535 lies at 4 + 16 * 65535 and links back to record 65534, which is the head before
  // this call.
  EXPECT_EQ(map.substr(4 + 16 * 65535, 16), RecordBytes(65535, 3, 262140, 65534));
  EXPECT_EQ(U32At(pos, 0), 262143u);
  EXPECT_EQ(pos.substr(4 + 4 * 262140, 12), U32s({1, 2, 3}));
}

// A growth that cannot be mapped closes the pair; both files keep what was
// stored, with their counts.
TEST_F(WordIndexTest, FailedGrowthClosesThePairAndKeepsTheData) {
  {
    WordIndex index(env_.CatalogFolder());
    ASSERT_EQ(index.Open(false), result::Ok);
    std::uint32_t head = kNoRecord;
    // 65535 records fill the 1 MB WordMap.bin up to the growth point, as in the growth test above.
    for (std::uint32_t i = 0; i < 65535; ++i) ASSERT_NE(Add(index, i, head, 1), nullptr);
    env_.SetSetting("WordMap", "grow", "2147483647");  // about 2 PB: cannot be had
    std::uint32_t before = head;
    // The failed call leaves the caller's head untouched, so the chain still ends at the last
    // stored record.
    EXPECT_EQ(Add(index, 65535, head, 1), nullptr);
    EXPECT_EQ(head, before);
    env_.SetSetting("WordMap", "grow", "1");
    EXPECT_EQ(Add(index, 65535, head, 1), nullptr);  // closed for good
    EXPECT_EQ(index.GetRecord(0), nullptr);
    // Flush reports the loss, unlike the never-opened index at the end of this file, where Flush
    // returns Ok.
    EXPECT_EQ(index.Flush(), result::WriteFailed);  // occurrences were lost
    // The files are let go at once: a reader may open them while the failed
    // builder still exists.
    WordIndex reader(env_.CatalogFolder());
    ASSERT_EQ(reader.Open(true), result::Ok);
    EXPECT_EQ(reader.recordCount(), 65535u);
    EXPECT_EQ(reader.slotCount(), 65535u);
  }
  const std::string map = Map();
  const std::string pos = Pos();
  // Whether WordMap.bin was enlarged on disk before the mapping failed is left open; only whole
  // megabytes are required.
  EXPECT_EQ(map.size() % kMB, 0u);
  EXPECT_EQ(pos.size(), kMB);
  EXPECT_EQ(U32At(map, 0), 65535u);
  // The last stored record, number 65534, must be intact at 4 + 16 * 65534 with its single slot
  // 65534 and its link to 65533.
  EXPECT_EQ(map.substr(4 + 16 * 65534, 16), RecordBytes(65534, 1, 65534, 65533));
  EXPECT_EQ(U32At(pos, 0), 65535u);
}

TEST_F(WordIndexTest, FlushKeepsTheIndexUsable) {
  {
    WordIndex index(env_.CatalogFolder());
    ASSERT_EQ(index.Open(false), result::Ok);
    std::uint32_t head = kNoRecord;
    ASSERT_NE(Add(index, 0, head, 2), nullptr);
    // Flush writes the current counts into both headers, 1 record and 2 slots, without closing the
    // index.
    EXPECT_EQ(index.Flush(), result::Ok);
#ifndef _WIN32
    // Only POSIX lets another reader in while the pair is built.
    EXPECT_EQ(U32At(Map(), 0), 1u);
    EXPECT_EQ(U32At(Pos(), 0), 2u);
#endif
    const WordMapRecord* record = index.GetRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->positionCount, 2);
    ASSERT_NE(Add(index, 1, head, 3), nullptr);
    EXPECT_EQ(index.recordCount(), 2u);
  }
  EXPECT_EQ(U32At(Map(), 0), 2u);
  // After closing, the headers carry the totals of both calls: 2 records and 2 + 3 = 5 slots.
  EXPECT_EQ(U32At(Pos(), 0), 5u);
}

TEST_F(WordIndexTest, InitialSizeOfZeroOrLessOrNoNumberIsTheDefault) {
  // Zero, a negative number and text that is not a number are all replaced by the 5 MB default.
  for (const char* value : {"0", "-3", "abc"}) {
    SCOPED_TRACE(value);
    env_.SetSetting("WordMap", "init", value);
    env_.SetSetting("WordPos", "init", value);
    WordIndex index(env_.CatalogFolder());
    ASSERT_EQ(index.Open(false), result::Ok);
    EXPECT_EQ(index.wordMapSize(), 5 * kMB);
    EXPECT_EQ(index.wordPosSize(), 5 * kMB);
  }
}

// Opening for searching creates the pair afresh (writable, initial sizes)
// when WordMap.bin is missing or empty or WordPos.bin is missing.
TEST_F(WordIndexTest, SearchingWithoutAUsablePairCreatesItAfresh) {
  struct Case {
    const char* name;
    bool hasMap;
    std::string map;
    bool hasPos;
    std::string pos;
  };
  for (const Case& c : {Case{"no WordPos", true, U32s({7}), false, ""},
                        Case{"empty WordMap", true, "", true, U32s({1, 9})},
                        Case{"neither", false, "", false, ""}}) {
    SCOPED_TRACE(c.name);
    // Each case starts from a folder that holds only the files the case writes.
    env_.Remove("catalog/WordMap.bin");
    env_.Remove("catalog/WordPos.bin");
    if (c.hasMap) env_.WriteFile("catalog/WordMap.bin", c.map);
    if (c.hasPos) env_.WriteFile("catalog/WordPos.bin", c.pos);
    {
      WordIndex index(env_.CatalogFolder());
      // Searching on a folder without a usable pair still returns Ok, but as a writable index over
      // newly created 1 MB files.
      ASSERT_EQ(index.Open(true), result::Ok);
      EXPECT_FALSE(index.isReadOnly());
      EXPECT_EQ(index.recordCount(), 0u);
      EXPECT_EQ(index.slotCount(), 0u);
    }
    // The old WordMap.bin and WordPos.bin contents are discarded, not kept.
    EXPECT_EQ(Map(), std::string(kMB, '\0'));
    EXPECT_EQ(Pos(), std::string(kMB, '\0'));
  }
}

// A damaged pair: counts larger than the files hold are clamped to whole
// entries, positions are handed out only inside the used slots, and closing
// a reader leaves the files as they were.
TEST_F(WordIndexTest, DamagedPairIsReadWithinItsBounds) {
  // The header claims 1000 records, but the file is 4 + 16 + 16 + 7 = 43 bytes, so only (43 - 4) /
  // 16 = 2 whole records exist; the seven trailing bytes are a partial record.
  const std::string map = U32s({1000}) + RecordBytes(5, 2, 0, kNoRecord) + RecordBytes(6, 2, 1, 0) +
                          std::string(7, '\x5a');
  // The file holds (16 - 4) / 4 = 3 slots with the values 11, 12 and 13, but only the first 2 are
  // counted as used.
  const std::string pos = U32s({2, 11, 12, 13});  // count 2 of 3 slots the file holds
  env_.WriteFile("catalog/WordMap.bin", map);
  env_.WriteFile("catalog/WordPos.bin", pos);
  {
    WordIndex index(env_.CatalogFolder());
    ASSERT_EQ(index.Open(true), result::Ok);
    ASSERT_TRUE(index.isReadOnly());
    EXPECT_EQ(index.recordCount(), 2u);  // 43 bytes hold two whole records
    EXPECT_EQ(index.slotCount(), 2u);
    const WordMapRecord* inside = index.GetRecord(0);
    const WordMapRecord* pastSlots = index.GetRecord(1);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(pastSlots, nullptr);
    EXPECT_EQ(index.GetRecord(2), nullptr);
    // Record 0 covers slots 0 and 1, both inside the 2 used slots, so its positions are 11 and 12.
    const std::uint32_t* positions = index.GetPositions(*inside);
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions[1], 12u);
    EXPECT_EQ(index.GetPositions(*pastSlots), nullptr);  // slots 1..2, only 2 in use
    WordMapRecord wild{};
    wild.firstSlot = 0xFFFFFFFFu;
    wild.positionCount = 2;
    // A first slot of 0xFFFFFFFF with two positions lies past every slot, so a hand-made record
    // cannot reach memory outside the file either.
    EXPECT_EQ(index.GetPositions(wild), nullptr);
    std::uint32_t head = kNoRecord;
    std::uint32_t* slots = nullptr;
    EXPECT_EQ(index.AddOccurrences(9, head, 1, &slots), nullptr);  // a reader never writes
    // Flush on a reader succeeds and writes nothing; the checks below show that both files,
    // including the too-large count, are left byte for byte as they were.
    EXPECT_EQ(index.Flush(), result::Ok);
  }
  EXPECT_EQ(Map(), map);
  EXPECT_EQ(Pos(), pos);
}

TEST_F(WordIndexTest, FilesTooShortForACount) {
  // Two and one bytes are too short for a 4-byte count, so both counts read as zero.
  env_.WriteFile("catalog/WordMap.bin", "\x09\x09");
  env_.WriteFile("catalog/WordPos.bin", "\x01");
  {
    WordIndex index(env_.CatalogFolder());
    ASSERT_EQ(index.Open(true), result::Ok);
    EXPECT_EQ(index.recordCount(), 0u);
    EXPECT_EQ(index.slotCount(), 0u);
    EXPECT_EQ(index.GetRecord(0), nullptr);
  }
  // An empty WordPos.bin beside a WordMap.bin cannot be mapped for reading.
  env_.WriteFile("catalog/WordPos.bin", "");
  WordIndex index(env_.CatalogFolder());
  // Unlike a missing WordPos.bin, which makes Open create the pair afresh, an empty one makes Open
  // fail and leaves WordMap.bin untouched.
  EXPECT_EQ(index.Open(true), result::CatalogUnavailable);
  EXPECT_EQ(index.GetRecord(0), nullptr);
  EXPECT_EQ(env_.ReadFile("catalog/WordMap.bin"), "\x09\x09");
}

// Many readers, or one writer, never both; a refused writer destroys nothing.
TEST_F(WordIndexTest, SharingRuleBetweenTwoPairsOfOneProcess) {
  {
    WordIndex builder(env_.CatalogFolder());
    ASSERT_EQ(builder.Open(false), result::Ok);
    std::uint32_t head = kNoRecord;
    ASSERT_NE(Add(builder, 4, head, 1), nullptr);
    WordIndex reader(env_.CatalogFolder());
    // While a builder holds the pair, both a reader and a second builder are refused.
    EXPECT_EQ(reader.Open(true), result::CatalogUnavailable);
    WordIndex second(env_.CatalogFolder());
    EXPECT_EQ(second.Open(false), result::CatalogUnavailable);
  }
  const std::string map = Map();
  const std::string pos = Pos();
  EXPECT_EQ(U32At(map, 0), 1u);
  {
    WordIndex first(env_.CatalogFolder());
    WordIndex second(env_.CatalogFolder());
    ASSERT_EQ(first.Open(true), result::Ok);
    ASSERT_EQ(second.Open(true), result::Ok);
    WordIndex builder(env_.CatalogFolder());
    // While readers hold the pair, a builder is refused, and the refusal must not recreate or
    // truncate the files the readers use.
    EXPECT_EQ(builder.Open(false), result::CatalogUnavailable);
    ASSERT_NE(second.GetRecord(0), nullptr);
    EXPECT_EQ(second.GetRecord(0)->documentId, 4u);
  }
  EXPECT_EQ(Map(), map);
  EXPECT_EQ(Pos(), pos);
  // The builder is opened only after the readers' scope has ended.
  WordIndex builder(env_.CatalogFolder());  // once the readers are gone
  EXPECT_EQ(builder.Open(false), result::Ok);
}

TEST_F(WordIndexTest, MissingCatalogFolderIsUnavailable) {
  // The folder does not exist, so both kinds of Open fail.
  WordIndex index(env_.Path("nowhere\\"));
  EXPECT_EQ(index.Open(false), result::CatalogUnavailable);
  EXPECT_EQ(index.Open(true), result::CatalogUnavailable);
  std::uint32_t head = kNoRecord;
  std::uint32_t* slots = nullptr;
  EXPECT_EQ(index.AddOccurrences(1, head, 1, &slots), nullptr);
  // An index that never opened has nothing to lose, so Flush reports Ok.
  EXPECT_EQ(index.Flush(), result::Ok);
}

}  // namespace
}  // namespace quorvan
