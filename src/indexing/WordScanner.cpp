#include "indexing/WordScanner.h"

#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

#include "filters/DocumentFilter.h"
#include "store/Dictionary.h"  // kMaxWordLength
#include "store/WordBytes.h"

namespace quorvan {

namespace {

// The scan table: for each byte its fold in the low 8 bits and what the run
// loop needs to know in the bits above, so one look-up per byte serves the
// run's end, its type and its key.
constexpr std::uint16_t kEndsRun = 0x100;   // a separator
constexpr std::uint16_t kNotDigit = 0x200;  // a word byte other than a digit
constexpr std::uint16_t kNulByte = 0x400;   // 0x00: the token's text ends here

constexpr std::array<std::uint16_t, 256> MakeScanTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    std::uint16_t entry = kFoldTable[c];
    if (kByteClass[c] == kSeparatorByte) entry |= kEndsRun;
    if (kByteClass[c] == kWordByte) entry |= kNotDigit;
    if (c == 0) entry |= kNulByte;
    table[c] = entry;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kScan = MakeScanTable();

// The separator kept in the unused byte behind the buffered text.
constexpr char kRunStop = ' ';

// Text bytes of a new buffer; two more bytes stay spare behind them.
constexpr std::size_t kInitialTextSize = 16384;
constexpr std::size_t kSpareBytes = 2;
constexpr std::size_t kMaxRead = 8192;
// A token longer than the longest storable word is never stored, whatever its
// length: of a longer run only this many bytes are kept (one more than the
// longest word), so one document's giant run cannot claim memory in
// proportion to its length. The rest of the run is still scanned, for its
// type and its end.
constexpr std::size_t kKeptRunBytes = kMaxWordLength + 1;
// Text read between two questions to the stop check: rare enough to cost
// nothing, often enough that an abort reaches a huge document at once.
constexpr std::size_t kStopCheckBytes = std::size_t{1} << 20;

}  // namespace

std::int32_t WordScanner::BeginDocument(const char* path, DocumentFilter* filter,
                                        std::uint32_t sizeHigh, std::uint32_t sizeLow) {
  RestoreBorrowed();
  filter_ = filter;
  length_ = position_ = 0;
  ended_ = false;
  stopped_ = false;
  sinceCheck_ = 0;
  if (filter_ == nullptr) return 1;
  return filter_->Open(path, sizeHigh, sizeLow);
}

void WordScanner::EndDocument() {
  if (filter_ != nullptr) filter_->Close();
}

bool WordScanner::MakeRoom() {
  try {
    if (buffer_.empty()) buffer_.resize(kInitialTextSize + kSpareBytes);
    while (buffer_.size() - kSpareBytes <= length_ + 1) {
      buffer_.resize((buffer_.size() - kSpareBytes) * 2 + kSpareBytes);
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

std::int32_t WordScanner::Refill(std::size_t runStart) {
  if (runStart > 0) {
    std::memmove(buffer_.data(), buffer_.data() + runStart, length_ - runStart);
  }
  length_ -= runStart;
  position_ -= runStart;
  if (!MakeRoom()) return -1;
  // One byte of the free room stays unused so that a token at the end of the
  // text can be terminated in place.
  std::size_t room = buffer_.size() - kSpareBytes - length_ - 1;
  std::size_t want = room < kMaxRead ? room : kMaxRead;
  if (stopCheck_ && sinceCheck_ >= kStopCheckBytes) {
    sinceCheck_ = 0;
    if (stopCheck_()) {
      stopped_ = ended_ = true;
      buffer_[length_] = kRunStop;
      return 0;
    }
  }
  std::int32_t got = filter_->Read(buffer_.data() + length_, static_cast<std::int32_t>(want));
  if (got <= 0) {
    ended_ = true;
    buffer_[length_] = kRunStop;
    return 0;
  }
  if (static_cast<std::size_t>(got) > want) got = static_cast<std::int32_t>(want);
  length_ += static_cast<std::size_t>(got);
  sinceCheck_ += static_cast<std::size_t>(got);
  // The unused byte behind the text ends every run there, so the run loop
  // needs no bound of its own.
  buffer_[length_] = kRunStop;
  return got;
}

std::int32_t WordScanner::NextToken() {
  ScannedToken token;
  const std::int32_t found = NextWord(token);
  if (found <= 0) return found;
  try {
    return filter_->SetToken(token.type, token.text);
  } catch (const std::bad_alloc&) {  // no memory for the filter's copy
    return -1;
  }
}

std::int32_t WordScanner::NextWord(ScannedToken& token) {
  RestoreBorrowed();
  if (filter_ == nullptr) return 0;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(buffer_.data());
  // Skip separators; when the buffered text is used up, read the next chunk.
  for (;;) {
    std::size_t at = position_;
    while (at < length_ && (kScan[text[at]] & kEndsRun) != 0) ++at;
    position_ = at;
    if (position_ < length_) break;
    length_ = position_ = 0;
    if (ended_) return 0;
    std::int32_t got = Refill(0);
    if (got < 0) return -1;
    if (got == 0) return 0;
    text = reinterpret_cast<const unsigned char*>(buffer_.data());
  }
  // A maximal run of non-separators, continued across reads. The key is
  // built on the way; a run that was refilled or holds a NUL gets its key
  // worked out again below from the text it finally has.
  std::size_t start = position_;
  std::uint16_t seen = 0;  // the scan bits of every byte of the run
  WordKeyBuilder builder;
  bool refilled = false;
  bool cut = false;  // bytes of the run beyond kKeptRunBytes were dropped
  for (;;) {
    const unsigned char* p = text + position_;
    for (;; ++p) {  // up to a separator, at the latest the one behind the text
      const std::uint16_t entry = kScan[*p];
      if ((entry & kEndsRun) != 0) break;
      seen |= entry;
      builder.Add(static_cast<std::uint8_t>(entry));
    }
    position_ = static_cast<std::size_t>(p - text);
    if (position_ < length_ || ended_) break;
    refilled = true;
    if (position_ - start > kKeptRunBytes) {
      // Only the first kKeptRunBytes of the run are kept; the next chunk is
      // read in behind them.
      length_ = position_ = start + kKeptRunBytes;
      cut = true;
    }
    std::int32_t got = Refill(start);
    if (got < 0) return -1;
    start = 0;
    text = reinterpret_cast<const unsigned char*>(buffer_.data());
    if (got == 0) {
      if (stopped_) return 0;  // the run was cut by the stop, not by its end
      break;
    }
  }
  // The byte behind the run is not consumed; it is borrowed for the
  // terminator and put back on the next call. A cut run ends after its kept
  // bytes.
  const std::size_t tokenEnd =
      cut && position_ - start > kKeptRunBytes ? start + kKeptRunBytes : position_;
  char* const tokenText = buffer_.data() + start;
  std::size_t length = tokenEnd - start;
  if (refilled || (seen & kNulByte) != 0) {
    if (const void* nul = std::memchr(tokenText, 0, length)) {
      length = static_cast<std::size_t>(static_cast<const char*>(nul) - tokenText);
    }
    token.key = MakeWordKey(tokenText, length);
  } else {
    token.key = builder.Finish(length);
  }
  borrowedAt_ = tokenEnd;
  borrowedByte_ = buffer_[tokenEnd];
  borrowed_ = true;
  buffer_[tokenEnd] = '\0';
  token.text = tokenText;
  token.type = (seen & kNotDigit) != 0 ? kTokenWord : kTokenNumber;
  return 1;
}

}  // namespace quorvan
