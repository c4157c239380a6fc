#pragma once
// The word table of one document: its distinct words in the order of their
// first occurrence, each with its text (the document's first spelling), its
// word key, how often it occurs and its first 65535 positions, which is what
// the catalog keeps of a word per document. The table needs no dictionary:
// a document can be read into it on any thread and added to the catalog
// later, on the thread that owns the catalog.
//
// Positions live in a chain of fixed chunks per word, in blocks that never
// move: one copy of the document's positions however long it is, and no
// growth copies them. The table keeps its memory from one document to the
// next (the position store only its first few blocks).
//
// Thread notes: not thread-safe; used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "store/WordKey.h"

namespace quorvan {

class DocumentWords {
 public:
  struct Word {
    std::uint32_t textOffset = 0;  // into the table's text store
    std::uint32_t length = 0;
    std::uint32_t bucket = 0;  // its dictionary bucket, which orders the records
    std::uint32_t hash = 0;    // WordKey::hash
    std::uint32_t slot = 0;    // its slot in the table's index
    std::uint32_t count = 0;   // every occurrence (wraps like the dictionary's count)
    std::uint32_t kept = 0;    // positions kept (the first 65535)
    // Its kept positions, ascending: a chain of chunks from the first to the
    // one the next position goes to.
    std::uint32_t firstChunk = 0;
    std::uint32_t lastChunk = 0;
  };

  DocumentWords();
  ~DocumentWords();
  DocumentWords(const DocumentWords&) = delete;
  DocumentWords& operator=(const DocumentWords&) = delete;

  // Enters one occurrence of the token `text` (`key.length` bytes, its
  // MakeWordKey) at `position`; positions must come in ascending order.
  // Throws std::bad_alloc when memory runs out (the table stays usable: the
  // occurrence may be counted or not, nothing else is damaged).
  void Add(const char* text, const WordKey& key, std::uint32_t position);
  // Empties the table, keeping its memory for the next document.
  void Clear();

  std::size_t size() const { return words_.size(); }
  const Word& word(std::size_t i) const { return words_[i]; }
  // The word's text (its first spelling in the document), NUL-terminated.
  const char* text(const Word& word) const { return texts_.data() + word.textOffset; }
  WordKey key(const Word& word) const { return WordKey{word.bucket, word.hash, word.length}; }
  // Copies the word's kept positions to `out` (room for word.kept) and
  // returns the end of what was written.
  std::uint32_t* CopyPositions(const Word& word, std::uint32_t* out) const;
  // How many of the word's occurrences come before `position`: exact while
  // they are among the kept ones; a word with more occurrences than kept
  // positions, all before `position`, counts every occurrence.
  std::uint32_t CountBefore(const Word& word, std::uint32_t position) const;
  // The position of the word's first occurrence.
  std::uint32_t FirstPosition(const Word& word) const { return Chunk(word.firstChunk)[0]; }
  // The memory the table holds now, in bytes.
  std::size_t bytes() const;

 private:
  void ReserveWordSlot();
  void AppendPosition(Word& word, std::uint32_t position);
  std::uint32_t NewChunk();
  std::uint32_t* Chunk(std::uint32_t number) const;

  std::vector<Word> words_;
  // Open addressing over words_ (word number + 1, 0 free), keyed like the
  // dictionary's, at most half full.
  std::vector<std::uint32_t> wordSlots_;
  std::vector<char> texts_;  // each word's text and a NUL
  std::vector<std::unique_ptr<std::uint32_t[]>> positionBlocks_;
  std::uint32_t chunksUsed_ = 0;
};

}  // namespace quorvan
