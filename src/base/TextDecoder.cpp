#include "base/TextDecoder.h"

#include <cstring>
#include <string_view>

#include "base/ByteRuns.h"
#include "base/Utf8.h"
#include "base/Windows1252.h"

namespace quorvan {

namespace {

struct Mark {
  unsigned char bytes[3];
  std::size_t length;
  TextDecoder::Encoding encoding;
};

constexpr Mark kMarks[] = {
    {{0xEF, 0xBB, 0xBF}, 3, TextDecoder::Encoding::kUtf8},
    {{0xFF, 0xFE, 0}, 2, TextDecoder::Encoding::kUtf16LittleEndian},
    {{0xFE, 0xFF, 0}, 2, TextDecoder::Encoding::kUtf16BigEndian},
};

bool StartsMark(const unsigned char* bytes, std::size_t count, const Mark& mark) {
  if (count > mark.length) return false;
  for (std::size_t k = 0; k < count; ++k) {
    if (bytes[k] != mark.bytes[k]) return false;
  }
  return true;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The byte a decoded character is delivered as.
char ByteFor(char32_t code) {
  if (code == 0xA0 || code > 0xFFFF) return ' ';
  const int byte = cp1252::FromUnicode(static_cast<char16_t>(code));
  return byte < 0 ? ' ' : static_cast<char>(byte);
}

}  // namespace

TextDecoder::Encoding TextDecoder::EncodingOfMark(const unsigned char* bytes, std::size_t size) {
  for (const Mark& mark : kMarks) {
    if (size >= mark.length && StartsMark(bytes, mark.length, mark)) return mark.encoding;
  }
  return Encoding::kUndecided;
}

std::size_t TextDecoder::Decode(const unsigned char* bytes, std::size_t size, char* out) {
  std::size_t written = 0;
  if (encoding_ == Encoding::kUndecided) {
    std::size_t used = 0;
    written = DecideEncoding(bytes, size, out, &used);
    bytes += used;
    size -= used;
    if (encoding_ == Encoding::kUndecided) return written;
  }
  if (encoding_ == Encoding::kUtf8) return written + DecodeUtf8(bytes, size, out + written);
  return written + DecodeUtf16(bytes, size, out + written);
}

std::size_t TextDecoder::Finish(char* out) {
  std::size_t written = 0;
  // Too short for a mark: the bytes held are the text, read as UTF-8.
  if (encoding_ == Encoding::kUndecided) written = StartUtf8(out);
  if (encoding_ == Encoding::kUtf8) {
    for (std::size_t k = 0; k < heldCount_; ++k) out[written++] = static_cast<char>(held_[k]);
  } else {
    if (highSurrogate_ != 0) out[written++] = ' ';
    if (heldCount_ > 0) out[written++] = ' ';
  }
  encoding_ = Encoding::kUndecided;
  heldCount_ = 0;
  highSurrogate_ = 0;
  return written;
}

std::size_t TextDecoder::DecideEncoding(const unsigned char* bytes, std::size_t size, char* out,
                                        std::size_t* used) {
  *used = 0;
  bool couldBeMark = true;
  while (couldBeMark && *used < size) {
    held_[heldCount_++] = bytes[(*used)++];
    couldBeMark = false;
    for (const Mark& mark : kMarks) {
      if (!StartsMark(held_, heldCount_, mark)) continue;
      if (heldCount_ == mark.length) {
        encoding_ = mark.encoding;
        heldCount_ = 0;  // the mark is not text
        return 0;
      }
      couldBeMark = true;
    }
  }
  if (couldBeMark) return 0;  // the start of a mark so far: wait for the next bytes
  return StartUtf8(out);
}

std::size_t TextDecoder::StartUtf8(char* out) {
  // Eight bytes, though at most three are used: the ASCII scan reads a word
  // at a time where eight bytes remain, and the compiler's bounds check
  // cannot see that none do.
  unsigned char start[8] = {};
  const std::size_t count = heldCount_;
  for (std::size_t k = 0; k < count; ++k) start[k] = held_[k];
  heldCount_ = 0;
  encoding_ = Encoding::kUtf8;
  return DecodeUtf8(start, count, out);
}

std::size_t TextDecoder::DecodeUtf8(const unsigned char* bytes, std::size_t size, char* out) {
  std::size_t written = 0;
  std::size_t i = 0;
  if (heldCount_ > 0) {
    // A sequence begun in the chunk before: complete it from this one.
    const std::size_t length = Utf8SequenceLength(held_[0]);
    while (heldCount_ < length && i < size && IsContinuation(bytes[i])) {
      held_[heldCount_++] = bytes[i++];
    }
    if (heldCount_ < length && i == size) return 0;  // still open
    char32_t code = 0;
    const std::string_view sequence(reinterpret_cast<const char*>(held_), heldCount_);
    if (quorvan::DecodeUtf8(sequence, 0, &code) == heldCount_) {
      out[written++] = ByteFor(code);
    } else {
      // Not a character: its lead and continuation bytes are delivered as they are.
      for (std::size_t k = 0; k < heldCount_; ++k) out[written++] = static_cast<char>(held_[k]);
    }
    heldCount_ = 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  while (i < size) {
    // ASCII, most of any text, is copied in runs.
    const std::size_t run = RunOfAscii(bytes + i, size - i);
    std::memcpy(out + written, bytes + i, run);
    written += run;
    i += run;
    if (i == size) break;
    const unsigned char lead = bytes[i];
    char32_t code = 0;
    const std::size_t length = quorvan::DecodeUtf8(text, i, &code);
    if (length > 0) {
      out[written++] = ByteFor(code);
      i += length;
      continue;
    }
    // A sequence that runs past the chunk is held back while all of it so far
    // is lead and continuation bytes.
    const std::size_t wanted = Utf8SequenceLength(lead);
    bool open = wanted > 0 && i + wanted > size;
    for (std::size_t k = i + 1; open && k < size; ++k) open = IsContinuation(bytes[k]);
    if (open) {
      for (; i < size; ++i) held_[heldCount_++] = bytes[i];
      break;
    }
    out[written++] = static_cast<char>(lead);
    ++i;
  }
  return written;
}

std::size_t TextDecoder::DecodeUtf16(const unsigned char* bytes, std::size_t size, char* out) {
  std::size_t written = 0;
  std::size_t i = 0;
  const bool bigEndian = encoding_ == Encoding::kUtf16BigEndian;
  const auto unitOf = [bigEndian](unsigned char first, unsigned char second) {
    return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  };
  if (heldCount_ > 0 && size > 0) {
    written += PutUtf16Unit(unitOf(held_[0], bytes[0]), out);
    heldCount_ = 0;
    i = 1;
  }
  for (; i + 1 < size; i += 2) {
    written += PutUtf16Unit(unitOf(bytes[i], bytes[i + 1]), out + written);
  }
  if (i < size) held_[heldCount_++] = bytes[i];
  return written;
}

std::size_t TextDecoder::PutUtf16Unit(char16_t unit, char* out) {
  std::size_t written = 0;
  if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_ != 0) {
    highSurrogate_ = 0;
    out[0] = ' ';  // a character beyond U+FFFF, which Windows-1252 lacks
    return 1;
  }
  if (highSurrogate_ != 0) {
    out[written++] = ' ';  // a high surrogate without its partner
    highSurrogate_ = 0;
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    highSurrogate_ = unit;
  } else {
    out[written++] = ByteFor(unit);  // a lone low surrogate, too, gives the blank
  }
  return written;
}

}  // namespace quorvan
