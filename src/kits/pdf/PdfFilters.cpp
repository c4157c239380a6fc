/*
 * Decodes the PDF stream filters that carry text and undoes image-row predictors. Each decoder
 * first empties out, then appends only through Fits, so output stops before it would pass ceiling.
 * The decoders share no state. Each keeps its bytes up to the end of the data or up to damage, and
 * returns Ceiling only when the limit stopped it. UndoPredictor works on data that is already
 * decoded, so callers run FlateDecode or LzwDecode first and the predictor after.
 */
#include "kits/pdf/PdfFilters.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quorvan::kits::pdf {

namespace {

// True when more bytes can join out without passing ceiling. The size test comes first so that
// ceiling - out.size() cannot wrap when out is already larger. Example: with size 90 and ceiling
// 100, 10 more bytes fit but 11 do not.
bool Fits(const std::string& out, std::size_t more, std::size_t ceiling) {
  return out.size() <= ceiling && more <= ceiling - out.size();
}

}  // namespace

DecodeStatus FlateDecode(std::string_view in, std::size_t ceiling, std::string& out) {
  out.clear();
  z_stream stream{};
  // 32 + 15: a zlib or gzip header, detected; producers write zlib.
  if (inflateInit2(&stream, 32 + MAX_WBITS) != Z_OK) return DecodeStatus::Ok;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream.avail_in = static_cast<uInt>(in.size());
  // Output passes through a fixed 16 KiB chunk, so each round's bytes are measured against the
  // ceiling before any of them is appended.
  unsigned char chunk[16384];
  DecodeStatus status = DecodeStatus::Ok;
  for (;;) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    // Z_SYNC_FLUSH makes inflate hand over everything it can decode so far, so a truncated stream
    // still yields its decoded prefix.
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    const std::size_t produced = sizeof chunk - stream.avail_out;
    // The limit is checked before the append, so on Ceiling out holds only whole earlier chunks
    // and never passes ceiling.
    if (!Fits(out, produced, ceiling)) {
      status = DecodeStatus::Ceiling;
      break;
    }
    out.append(reinterpret_cast<const char*>(chunk), produced);
    // Stream end and each hard error stop the loop only after that chunk's bytes are kept, which
    // preserves the output decoded before damage.
    if (result == Z_STREAM_END || result == Z_NEED_DICT || result == Z_DATA_ERROR ||
        result == Z_MEM_ERROR || result == Z_STREAM_ERROR)
      break;
    if (result == Z_BUF_ERROR && produced == 0) break;  // input used up
    // A second guard against spinning: no input left and nothing produced means inflate has
    // nothing more to give.
    if (stream.avail_in == 0 && produced == 0) break;
  }
  inflateEnd(&stream);
  return status;
}

// LZW uses codes from 9 to 12 bits wide, read most significant bit first; 256 clears the table and
// 257 ends the data.
DecodeStatus LzwDecode(std::string_view in, bool earlyChange, std::size_t ceiling,
                       std::string& out) {
  out.clear();
  // The table: each entry is its prefix entry and its last byte.
  struct Entry {
    std::int32_t prefix;
    std::uint8_t last;
    std::uint8_t first;
    std::uint32_t length;
  };
  std::vector<Entry> table;
  table.reserve(4096);
  // Restores the 256 single-byte entries plus two placeholders for clear and end, so the next
  // added code is 258.
  auto reset = [&table] {
    table.clear();
    for (int i = 0; i < 256; ++i) {
      table.push_back(Entry{-1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 1});
    }
    table.push_back(Entry{-1, 0, 0, 0});  // 256: clear
    table.push_back(Entry{-1, 0, 0, 0});  // 257: end
  };
  reset();
  int codeLength = 9;
  std::uint32_t buffer = 0;
  int bits = 0;
  std::size_t pos = 0;
  std::int32_t previous = -1;
  std::string scratch;
  // Fills scratch from the back along the prefix chain, since the chain yields bytes last to
  // first. The ceiling is checked against the entry's known length before any byte is written.
  auto emit = [&](std::int32_t code) -> bool {
    const Entry& e = table[static_cast<std::size_t>(code)];
    if (!Fits(out, e.length, ceiling)) return false;
    scratch.assign(e.length, '\0');
    std::int32_t c = code;
    for (std::size_t i = e.length; i-- > 0;) {
      scratch[i] = static_cast<char>(table[static_cast<std::size_t>(c)].last);
      c = table[static_cast<std::size_t>(c)].prefix;
    }
    out += scratch;
    return true;
  };
  for (;;) {
    // Bytes are shifted into a 32-bit buffer only until it holds a whole code. At most codeLength
    // + 7 (19) bits are live, and bits shifted out the top are never needed because the code is
    // masked.
    while (bits < codeLength && pos < in.size()) {
      buffer = (buffer << 8) | static_cast<unsigned char>(in[pos++]);
      bits += 8;
    }
    // Fewer bits than a code needs means the data ran out; the trailing padding bits are dropped.
    if (bits < codeLength) break;
    const auto code =
        static_cast<std::int32_t>((buffer >> (bits - codeLength)) & ((1u << codeLength) - 1));
    bits -= codeLength;
    if (code == 256) {
      reset();
      codeLength = 9;
      previous = -1;
      continue;
    }
    if (code == 257) break;
    const auto size = static_cast<std::int32_t>(table.size());
    if (previous < 0) {
      if (code >= 256) break;  // damaged: the first code after a clear must be a byte
      if (!emit(code)) return DecodeStatus::Ceiling;
      previous = code;
      continue;
    }
    if (code > size) break;  // damaged
    // The new entry is previous's string plus the first byte of the current string. When code
    // equals size, the current string is that very entry, so its first byte is previous's first
    // byte.
    std::uint8_t first;
    if (code < size) {
      first = table[static_cast<std::size_t>(code)].first;
    } else {
      first = table[static_cast<std::size_t>(previous)].first;  // the KwKwK case
    }
    // Once 4096 entries exist the table stops growing, and codes keep their meanings until a
    // clear.
    if (table.size() < 4096) {
      const Entry& p = table[static_cast<std::size_t>(previous)];
      table.push_back(Entry{previous, first, p.first, p.length + 1});
    }
    // emit runs after the push so that, when code equals size, the entry it reads already exists.
    if (!emit(code)) return DecodeStatus::Ceiling;
    previous = code;
    // With earlyChange the count runs one entry ahead, so widths grow one code sooner: size 512
    // gives next 513 and 10-bit codes, while without it the switch waits for size 513. Each test
    // also requires a smaller current width, so widths only grow between clears.
    const std::size_t next = table.size() + (earlyChange ? 1 : 0);
    if (next > 2048 && codeLength < 12) {
      codeLength = 12;
    } else if (next > 1024 && codeLength < 11) {
      codeLength = 11;
    } else if (next > 512 && codeLength < 10) {
      codeLength = 10;
    }
  }
  return DecodeStatus::Ok;
}

// Hex digit pairs become bytes; any other byte is skipped and '>' ends the data. Example: "48 65>"
// gives "He". An odd last digit counts as if followed by 0, so "4>" gives 0x40.
DecodeStatus AsciiHexDecode(std::string_view in, std::size_t ceiling, std::string& out) {
  out.clear();
  int high = -1;
  for (const char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '>') break;
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
      continue;
    }
    if (!Fits(out, 1, ceiling)) return DecodeStatus::Ceiling;
    out += static_cast<char>(high * 16 + v);
    high = -1;
  }
  if (high >= 0) {
    if (!Fits(out, 1, ceiling)) return DecodeStatus::Ceiling;
    out += static_cast<char>(high * 16);
  }
  return DecodeStatus::Ok;
}

// Every five digits from '!' to 'u' encode four bytes in base 85. A 'z' stands for four zero
// bytes, '~' ends the data, and a leading "<~" is skipped.
DecodeStatus Ascii85Decode(std::string_view in, std::size_t ceiling, std::string& out) {
  out.clear();
  std::uint32_t group[5];
  int count = 0;
  auto flush = [&](int n) -> bool {
    // n digits (2..5) give n - 1 bytes; missing digits count as 'u'.
    std::uint64_t value = 0;
    // Missing digits count as 84, the highest value, so the kept leading bytes come out right.
    // Example: two digits are padded with three 84s and give only the top byte.
    for (int i = 0; i < 5; ++i) value = value * 85 + (i < n ? group[i] : 84);
    if (value > 0xFFFFFFFFull) value &= 0xFFFFFFFFull;  // damaged group
    if (!Fits(out, static_cast<std::size_t>(n - 1), ceiling)) return false;
    for (int i = 0; i < n - 1; ++i) out += static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return true;
  };
  std::size_t i = 0;
  if (in.size() >= 2 && in[0] == '<' && in[1] == '~') i = 2;
  for (; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c == '~') break;
    // 'z' counts only between groups; inside a group it lies past 'u' and is skipped as damage
    // below.
    if (c == 'z' && count == 0) {
      if (!Fits(out, 4, ceiling)) return DecodeStatus::Ceiling;
      out.append(4, '\0');
      continue;
    }
    if (c < '!' || c > 'u') continue;  // white space and damage
    group[count++] = c - '!';
    if (count == 5) {
      if (!flush(5)) return DecodeStatus::Ceiling;
      count = 0;
    }
  }
  // A final partial group of 2 to 4 digits gives 1 to 3 bytes; a single leftover digit encodes no
  // whole byte and is dropped.
  if (count >= 2 && !flush(count)) return DecodeStatus::Ceiling;
  return DecodeStatus::Ok;
}

// A length byte 0..127 copies the next length + 1 bytes, 129..255 repeats the next byte 257 -
// length times, and 128 ends the data. Example: 254 followed by 'x' gives "xxx".
DecodeStatus RunLengthDecode(std::string_view in, std::size_t ceiling, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < in.size()) {
    const auto length = static_cast<unsigned char>(in[i++]);
    if (length == 128) break;
    if (length < 128) {
      std::size_t n = std::size_t{length} + 1;
      // A literal run cut short by the end of input is kept as far as it goes.
      if (n > in.size() - i) n = in.size() - i;
      if (!Fits(out, n, ceiling)) return DecodeStatus::Ceiling;
      out.append(in.substr(i, n));
      i += n;
    } else {
      // A repeat length with no byte after it ends decoding.
      if (i >= in.size()) break;
      const std::size_t n = 257 - std::size_t{length};
      if (!Fits(out, n, ceiling)) return DecodeStatus::Ceiling;
      out.append(n, in[i++]);
    }
  }
  return DecodeStatus::Ok;
}

void UndoPredictor(int predictor, int colors, int bitsPerComponent, int columns,
                   std::string& data) {
  // Parameters outside these ranges, or any other component size, leave data untouched.
  if (colors < 1 || colors > 32 || columns < 1 || columns > (1 << 20)) return;
  if (bitsPerComponent != 1 && bitsPerComponent != 2 && bitsPerComponent != 4 &&
      bitsPerComponent != 8 && bitsPerComponent != 16)
    return;
  // rowBytes is the bits per row rounded up to whole bytes; pixelBytes, at least 1, is the
  // distance back to the left neighbour. Example: 3 colors, 8 bits and 100 columns give 300 and 3;
  // 1 color at 1 bit gives pixelBytes 1.
  const std::size_t rowBytes =
      (static_cast<std::size_t>(colors) * bitsPerComponent * columns + 7) / 8;
  const std::size_t pixelBytes =
      std::max<std::size_t>(1, static_cast<std::size_t>(colors) * bitsPerComponent / 8);
  if (predictor == 2) {
    if (bitsPerComponent != 8) return;
    // Adds each byte to the byte one pixel to its left, in place and row by row, so the first
    // pixel of each row stays as stored.
    for (std::size_t row = 0; row < data.size(); row += rowBytes) {
      const std::size_t end = std::min(data.size(), row + rowBytes);
      for (std::size_t i = row + pixelBytes; i < end; ++i) {
        data[i] = static_cast<char>(data[i] + data[i - pixelBytes]);
      }
    }
    return;
  }
  // Every predictor from 10 up is treated as PNG: each row's type byte, not the predictor number,
  // picks the filter.
  if (predictor < 10) return;
  std::string result;
  result.reserve(data.size());
  // previous starts as zeros, which serves as the row above the first row for Up, Average and
  // Paeth.
  std::vector<unsigned char> previous(rowBytes, 0);
  std::vector<unsigned char> current(rowBytes, 0);
  std::size_t pos = 0;
  while (pos < data.size()) {
    const auto type = static_cast<unsigned char>(data[pos++]);
    const std::size_t n = std::min(rowBytes, data.size() - pos);
    for (std::size_t i = 0; i < n; ++i) {
      const auto raw = static_cast<unsigned char>(data[pos + i]);
      const unsigned left = i >= pixelBytes ? current[i - pixelBytes] : 0;
      const unsigned up = previous[i];
      const unsigned upLeft = i >= pixelBytes ? previous[i - pixelBytes] : 0;
      unsigned value = raw;
      switch (type) {
        case 1: value = raw + left; break;
        case 2: value = raw + up; break;
        // Example: left 10 and up 21 add (31 / 2) = 15 to raw.
        case 3: value = raw + (left + up) / 2; break;
        case 4: {
          // Paeth picks whichever of left, up and upLeft is nearest to p = left + up - upLeft,
          // with ties going to left, then up. Example: left 50, up 60, upLeft 40 give p 70 and
          // distances 20, 10, 30, so up.
          const int p = static_cast<int>(left + up) - static_cast<int>(upLeft);
          const int pa = std::abs(p - static_cast<int>(left));
          const int pb = std::abs(p - static_cast<int>(up));
          const int pc = std::abs(p - static_cast<int>(upLeft));
          value = raw + ((pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upLeft));
          break;
        }
        default: break;  // 0 (None) and unknown types: the bytes as they are
      }
      // Narrowing to unsigned char wraps each sum mod 256, as the PNG filters define.
      current[i] = static_cast<unsigned char>(value);
    }
    // Type bytes are dropped: only each row's n decoded bytes reach result.
    result.append(reinterpret_cast<const char*>(current.data()), n);
    pos += n;
    // The decoded row becomes previous; the old previous is reused for the next row and
    // overwritten before each byte is read.
    previous.swap(current);
  }
  data.swap(result);
}

}  // namespace quorvan::kits::pdf
