/*
 * Opens a plain text file through TextModeReader and delivers its translated bytes with each
 * control byte blanked. With Unicode decoding on, the reader converts the text; with it off, a
 * file starting with a byte-order mark is refused.
 */
#include "filters/TextFilter.h"

#include "base/TextDecoder.h"

namespace quorvan {

TextFilter::TextFilter() : decodesUnicode_(ReadsUnicodeText()) {}

TextFilter::~TextFilter() { Close(); }

std::int32_t TextFilter::Open(const char* path, std::uint32_t, std::uint32_t) {
  SetReadProblem({});
  if (!reader_.Open(path)) {
    SetOpenFailure(OpenFailure::Unreadable);
    SetReadProblem("text reader: the file cannot be opened");
    return 1;
  }
  if (decodesUnicode_) {
    reader_.DecodeUnicode(true);  // a byte-order mark names the encoding
    return 0;
  }
  // PeekRaw rewinds afterwards, so these three bytes are still read as text.
  unsigned char head[3];
  std::size_t n = reader_.PeekRaw(head, sizeof head);
  if (TextDecoder::EncodingOfMark(head, n) != TextDecoder::Encoding::kUndecided) {
    // Closing the reader makes any later Read return 0.
    reader_.Close();
    SetOpenFailure(OpenFailure::ByteOrderMark);
    return 1;
  }
  return 0;
}

void TextFilter::Close() { reader_.Close(); }

std::int32_t TextFilter::Read(char* buffer, std::int32_t maxBytes) {
  // Also covers a file refused at Open.
  if (maxBytes <= 0 || !reader_.isOpen()) return 0;
  std::size_t n = reader_.Read(buffer, static_cast<std::size_t>(maxBytes));
  BlankControlBytes(buffer, n);
  return static_cast<std::int32_t>(n);
}

}  // namespace quorvan
