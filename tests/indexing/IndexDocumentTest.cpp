/*
 * Checks how IndexDocument turns the pending document's text, served by the fixture's chunk
 * filter, into a file record's word count and excerpt, dictionary entries and word-index records
 * with positions. Cases cover case folding of repeated words, text without tokens, the 200-byte
 * excerpt limit, the order records are written in, unopenable documents, over-long tokens and a
 * word with more positions than a record holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexing/EngineWithChunkFilter.h"

namespace quorvan {
namespace {

class IndexDocumentTest : public test::EngineWithChunkFilter {
 protected:
  // Registers a document holding `text` and indexes it; returns its record.
  FileMapRecord* Index(const std::string& text) {
    FileMapRecord* record = Register(text);
    EXPECT_EQ(core_.IndexDocument(), 1);
    return record;
  }

  // The false argument makes this a lookup only; NewestPositions treats a null result as a word
  // the dictionary lacks.
  DictEntry* Entry(const char* word) {
    return core_.dictionary()->FindOrInsert(word, HashWord(word), false);
  }

  // The positions the newest record of `word` holds, or nothing.
  std::vector<std::uint32_t> NewestPositions(const char* word, std::uint32_t documentId) {
    DictEntry* entry = Entry(word);
    if (entry == nullptr) return {};
    // chainHead names the word's newest record, and older records are reached through
    // previousRecord. So only the head is compared with `documentId`.
    const WordMapRecord* record = core_.wordIndex()->GetRecord(entry->chainHead);
    if (record == nullptr || record->documentId != documentId) return {};
    const std::uint32_t* slots = core_.wordIndex()->GetPositions(*record);
    if (slots == nullptr) return {};
    return std::vector<std::uint32_t>(slots, slots + record->positionCount);
  }
};

using Positions = std::vector<std::uint32_t>;

TEST_F(IndexDocumentTest, RepeatedWordIsOneRecordWithAllPositions) {
  // The three spellings fold into one dictionary entry and one record. Positions count from 1
  // within each document.
  FileMapRecord* first = Index("the The THE");
  EXPECT_EQ(first->wordCount, 3u);
  EXPECT_STREQ(first->excerpt, "the The THE ");
  EXPECT_EQ(core_.wordIndex()->recordCount(), 1u);
  EXPECT_EQ(NewestPositions("THE", 0), (Positions{1, 2, 3}));
  EXPECT_EQ(Entry("the")->occurrenceCount, 3u);

  FileMapRecord* second = Index("2003 report THE");
  EXPECT_EQ(second->wordCount, 3u);
  EXPECT_EQ(NewestPositions("2003", 1), (Positions{1}));
  EXPECT_EQ(NewestPositions("report", 1), (Positions{2}));
  EXPECT_EQ(NewestPositions("the", 1), (Positions{3}));
  DictEntry* the = Entry("the");
  EXPECT_EQ(the->occurrenceCount, 4u);
  EXPECT_STREQ(core_.dictionary()->WordText(the->wordOffset), "the") << "first spelling kept";
  EXPECT_EQ(core_.wordIndex()->GetRecord(the->chainHead)->previousRecord, 0u)
      << "chain to document 0";
}

TEST_F(IndexDocumentTest, DocumentWithoutTokens) {
  for (const char* text : {"", " .,;-- \t"}) {
    FileMapRecord* record = Index(text);
    EXPECT_EQ(record->wordCount, 0u);
    EXPECT_STREQ(record->excerpt, "");
  }
  EXPECT_EQ(core_.wordIndex()->recordCount(), 0u);
  EXPECT_EQ(core_.documentsIndexed(), -1) << "counted by the caller, not lowered";
}

TEST_F(IndexDocumentTest, ExcerptHoldsAtMost200Bytes) {
  struct Case {
    std::string text, excerpt;
  };
  // 250 L's are cut at 200. 199 x's plus the blank after them fill exactly 200. With 198 x's, one
  // byte of "next" still fits. Each token is followed by a blank in the excerpt, as "Hello world "
  // shows.
  const std::string x199(199, 'x'), x198(198, 'x');
  const Case cases[] = {
      {std::string(250, 'L') + " next", std::string(200, 'L')},
      {x199 + " next", x199 + " "},
      {x198 + " next", x198 + " n"},
      {"Hello world", "Hello world "},
  };
  for (const Case& c : cases) {
    FileMapRecord* record = Index(c.text);
    EXPECT_EQ(std::string(record->excerpt), c.excerpt);
    EXPECT_EQ(record->wordCount, 2u);
  }
}

TEST_F(IndexDocumentTest, WritesBucketsInOrderAndWordsInFirstOccurrenceOrder) {
  // "a" and "axq" share bucket 97 ("axq": 16*97 + 4*120 + 113 = 2145 = 97 mod 1024).
  ASSERT_EQ(HashWord("a"), HashWord("axq"));
  ASSERT_LT(HashWord("a"), HashWord("b"));
  ASSERT_LT(HashWord("b"), HashWord("zz"));
  // Records are written bucket by bucket in rising hash order. Within bucket 97 they follow first
  // occurrence, so axq gets record 0 and a gets record 1, then b and zz.
  Index("zz axq b a axq");
  EXPECT_EQ(Entry("axq")->chainHead, 0u);
  EXPECT_EQ(Entry("a")->chainHead, 1u);
  EXPECT_EQ(Entry("b")->chainHead, 2u);
  EXPECT_EQ(Entry("zz")->chainHead, 3u);
  EXPECT_EQ(NewestPositions("axq", 0), (Positions{2, 5}));
  // Dictionary entries were made in the order of first occurrence in the text.
  EXPECT_STREQ(core_.dictionary()->WordText(core_.dictionary()->RootBlock(0).entries[0].wordOffset),
               "zz");
}

TEST_F(IndexDocumentTest, DocumentThatCannotBeOpenedIsNotCounted) {
  // A nonzero open result means nothing is requested or closed, and documentsIndexed is lowered.
  // IndexDocument still returns 1.
  filter_->openResult = 1;
  FileMapRecord* record = Index("never read");
  EXPECT_EQ(core_.documentsIndexed(), -2);
  EXPECT_EQ(record->wordCount, 0u);
  EXPECT_STREQ(record->excerpt, "");
  EXPECT_EQ(filter_->closes, 0);
  EXPECT_TRUE(filter_->requests.empty());
  // A kind whose filter slot is empty is skipped the same way.
  FileMapRecord* other = nullptr;
  const char* path = nullptr;
  ASSERT_EQ(core_.fileTable()->Add("Q:\\x.doc", &other, &path), result::Ok);
  // The fixture installed a filter only for kFilterText, so this kind's slot is empty.
  core_.SetPendingDocument(other, path, kFilterWord, 0, 1);
  EXPECT_EQ(core_.IndexDocument(), 1);
  EXPECT_EQ(core_.documentsIndexed(), -3);
  EXPECT_EQ(core_.wordIndex()->recordCount(), 0u);
}

TEST_F(IndexDocumentTest, TokenTooLongForTheDictionaryKeepsItsPosition) {
  std::string longest(kMaxWordLength, 'm');
  std::string tooLong(kMaxWordLength + 1, 'n');
  // The token one byte longer than kMaxWordLength gets no dictionary entry, so the root block
  // holds two. It still takes position 1, keeping "word" at 2, and fills the whole excerpt.
  FileMapRecord* record = Index(tooLong + " word " + longest);
  EXPECT_EQ(record->wordCount, 3u);
  EXPECT_EQ(std::string(record->excerpt), std::string(200, 'n'));
  EXPECT_EQ(NewestPositions("word", 0), (Positions{2}));
  EXPECT_EQ(NewestPositions(longest.c_str(), 0), (Positions{3}));
  EXPECT_EQ(core_.dictionary()->RootBlock(0).used, 2u);
  EXPECT_EQ(filter_->closes, 1);
}

TEST_F(IndexDocumentTest, WordBeyond65535OccurrencesKeepsTheFirstPositions) {
  std::string text;
  for (int i = 0; i < 70000; ++i) text += "w ";
  text += "end";
  FileMapRecord* record = Index(text);
  EXPECT_EQ(record->wordCount, 70001u);
  Positions positions = NewestPositions("w", 0);
  // A record keeps at most 65535 positions, the first ones, while occurrenceCount goes on to
  // 70000. "end" still gets position 70001, which makes 65536 slots in all.
  ASSERT_EQ(positions.size(), 65535u);
  EXPECT_EQ(positions.front(), 1u);
  EXPECT_EQ(positions.back(), 65535u);
  EXPECT_EQ(Entry("w")->occurrenceCount, 70000u);
  EXPECT_EQ(NewestPositions("end", 0), (Positions{70001}));
  EXPECT_EQ(core_.wordIndex()->slotCount(), 65536u);
}

}  // namespace
}  // namespace quorvan
