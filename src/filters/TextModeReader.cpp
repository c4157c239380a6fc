/*
 * Reads a file opened in binary mode the way Windows text mode would. Refill fills raw_ with up to
 * a block, either straight from the file or decoded through TextDecoder, and Read copies runs out
 * of it, turning CR LF into LF and stopping at 0x1A. pendingCr_ and ended_ carry over between Read
 * calls, so a CR LF pair split across calls or blocks still gives one LF. Restart clears this
 * state and the decoder, and Open, PeekRaw, DecodeUnicode and Close all call it.
 */
#include "filters/TextModeReader.h"

#include <algorithm>
#include <cstring>

#include "base/ByteRuns.h"
#include "platform/Paths.h"

namespace quorvan {

namespace {

constexpr unsigned char kEndOfText = 0x1A;

}  // namespace

TextModeReader::~TextModeReader() { Close(); }

bool TextModeReader::Open(const char* windowsPath) {
  Close();
  file_ = platform::OpenFile(windowsPath != nullptr ? windowsPath : "", "rb");
  return file_ != nullptr;
}

std::size_t TextModeReader::PeekRaw(unsigned char* bytes, std::size_t count) {
  if (file_ == nullptr) return 0;
  std::size_t got = std::fread(bytes, 1, count, file_);
  std::rewind(file_);
  // The next Read starts again from the first byte.
  Restart();
  return got;
}

void TextModeReader::DecodeUnicode(bool on) {
  decode_ = on;
  Restart();
}

void TextModeReader::Restart() {
  rawLength_ = rawPosition_ = 0;
  pendingCr_ = ended_ = false;
  decoder_ = TextDecoder();
  decoderFinished_ = false;
}

bool TextModeReader::Refill() {
  rawPosition_ = 0;
  if (!decode_) {
    rawLength_ = std::fread(raw_, 1, kBlock, file_);
    return rawLength_ > 0;
  }
  // A block may decode to nothing (a mark, a held-back sequence): read on.
  rawLength_ = 0;
  while (rawLength_ == 0 && !decoderFinished_) {
    const std::size_t got = std::fread(block_, 1, kBlock, file_);
    if (got == 0) {
      // At end of file the decoder gives up the bytes it held back, once; decoderFinished_ stops
      // further reads.
      rawLength_ = decoder_.Finish(reinterpret_cast<char*>(raw_));
      decoderFinished_ = true;
    } else {
      rawLength_ = decoder_.Decode(block_, got, reinterpret_cast<char*>(raw_));
    }
  }
  return rawLength_ > 0;
}

std::size_t TextModeReader::Read(char* buffer, std::size_t maxBytes) {
  if (file_ == nullptr) return 0;
  std::size_t produced = 0;
  while (produced < maxBytes && !ended_) {
    if (rawPosition_ == rawLength_ && !Refill()) {
      ended_ = true;
      // A CR as the text's last byte has no LF to pair with, so it is delivered as is.
      if (pendingCr_) {
        buffer[produced++] = '\r';
        pendingCr_ = false;
      }
      break;
    }
    if (pendingCr_) {
      pendingCr_ = false;
      // E.g. "a\r" at the end of one block and "\nb" in the next read as "a\nb".
      if (raw_[rawPosition_] == '\n') {
        buffer[produced++] = '\n';
        ++rawPosition_;
      } else {
        buffer[produced++] = '\r';  // a lone CR stays; the byte is looked at next
      }
      continue;
    }
    // A run of plain bytes (neither CR nor the end-of-text byte) is copied whole.
    const unsigned char* run = raw_ + rawPosition_;
    // Bounded by both the bytes left in raw_ and the room left in the buffer.
    const std::size_t room = std::min(rawLength_ - rawPosition_, maxBytes - produced);
    const std::size_t k = RunWithout(run, room, '\r', kEndOfText);
    std::memcpy(buffer + produced, run, k);
    produced += k;
    rawPosition_ += k;
    // No CR or 0x1A within the room: all of it was copied.
    if (k == room) continue;
    if (run[k] == kEndOfText) {
      // ended_ makes every later Read return 0, so the bytes after 0x1A are never delivered.
      ended_ = true;
      break;
    }
    ++rawPosition_;  // a CR: its successor decides
    pendingCr_ = true;
  }
  return produced;
}

void TextModeReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  // Decoding stays off until DecodeUnicode is called after the next Open.
  decode_ = false;
  Restart();
}

}  // namespace quorvan
