#pragma once
// Splits the text of one document into tokens: maximal runs of bytes that are
// not separators. A run of digits only is a number (type 400), any other run a
// word (type 402). The scanner pulls text from the bound filter in reads of at
// most 8192 bytes, hands each token back through the filter's SetToken (or,
// for the indexer, straight to the caller with its word key, without a copy),
// and keeps one buffer for all documents, grown by doubling when one token does
// not fit. One scanner scans one document at a time.
//
// A document of any length can be stopped while it is read: between reads,
// once a megabyte of its text has been read since it was last asked, the
// scanner asks its stop check whether to go on. A stopped document ends as if
// its text had ended before the token being read (a fragment of a word is
// never delivered).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "store/WordBytes.h"  // IsSeparatorByte, for the scanner's users
#include "store/WordKey.h"

namespace quorvan {

class DocumentFilter;

inline constexpr std::uint32_t kTokenNumber = 400;
inline constexpr std::uint32_t kTokenWord = 402;

// One token as NextWord found it. `text` lies in the scanner's buffer,
// NUL-terminated there (the byte behind the run is borrowed for the NUL), and
// stays valid until the next NextToken, NextWord or BeginDocument. The key is
// that of the text up to its NUL: a 0x00 byte inside the run ends the text as
// it ends the copy SetToken makes.
struct ScannedToken {
  const char* text = nullptr;
  std::uint32_t type = 0;
  WordKey key{0, 0, 0};
};

class WordScanner {
 public:
  // Binds `filter`, discards any buffered text, and returns the filter's Open.
  std::int32_t BeginDocument(const char* path, DocumentFilter* filter, std::uint32_t sizeHigh,
                             std::uint32_t sizeLow);
  // 1 after one token was delivered through SetToken; 0 when the text is
  // exhausted; -1 when no memory could be had for the buffer (the caller gives
  // the document up).
  std::int32_t NextToken();
  // The same without SetToken: 1 with the token in `token`, 0 when the text
  // is exhausted, -1 when no memory could be had. The bytes of the token are
  // folded and hashed in the same pass that finds its end.
  std::int32_t NextWord(ScannedToken& token);
  // Calls the bound filter's Close.
  void EndDocument();
  // Asked between reads, after every megabyte of text a document delivers,
  // whether its reading is to stop (true: stop). Empty: never asked.
  void SetStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }
  // Whether the current document's reading was stopped by the stop check.
  bool stopped() const { return stopped_; }

 private:
  // Makes room behind the `length_` kept bytes, doubling the buffer while
  // there is none. False when no memory could be had.
  bool MakeRoom();
  // Moves the pending run to the start and appends the filter's next chunk.
  // Returns the number of bytes read (0: the text has ended).
  std::int32_t Refill(std::size_t runStart);
  // Puts back the byte the last token borrowed for its NUL.
  void RestoreBorrowed() {
    if (borrowed_) {
      buffer_[borrowedAt_] = borrowedByte_;
      borrowed_ = false;
    }
  }

  DocumentFilter* filter_ = nullptr;
  std::vector<char> buffer_;    // text plus two spare bytes; created on first use
  std::size_t length_ = 0;      // bytes of text in the buffer
  std::size_t position_ = 0;    // scan position
  bool ended_ = false;          // the filter returned 0, or the reading was stopped
  bool stopped_ = false;        // the stop check ended the reading
  std::size_t sinceCheck_ = 0;  // bytes read since the stop check was last asked
  std::function<bool()> stopCheck_;
  bool borrowed_ = false;  // the last token's NUL stands at borrowedAt_
  std::size_t borrowedAt_ = 0;
  char borrowedByte_ = 0;
};

}  // namespace quorvan
