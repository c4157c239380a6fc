#pragma once
// Finding the end of a run of ordinary bytes eight bytes at a time, for the
// readers that copy text in runs up to the next byte they must treat apart
// (a CR, a markup byte, a control byte): a test on a 64-bit word answers
// exactly whether one of its eight bytes stops the run, and where. Pure
// functions; any thread.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvan {

namespace byte_runs_detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ull;

inline std::uint64_t Load(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Whether a byte of `v` is below n, for n <= 0x80 (exact: a borrow starts
// only at a byte below n).
inline bool HasLess(std::uint64_t v, unsigned char n) {
  return ((v - kOnes * n) & ~v & kHighs) != 0;
}

// The flags of the bytes of `v` that are `a`, `b` or below 0x20: the high bit
// of each such byte; also stray flags, but only in bytes after the first
// flagged one (a borrow runs towards the more significant bytes only).
inline std::uint64_t StopFlags(std::uint64_t v, std::uint64_t as, std::uint64_t bs) {
  const std::uint64_t xa = v ^ as;
  const std::uint64_t xb = v ^ bs;
  return (((v - kOnes * 0x20) & ~v) | ((xa - kOnes) & ~xa) | ((xb - kOnes) & ~xb)) & kHighs;
}

}  // namespace byte_runs_detail

// The length of the leading run of [p, p + n) without a byte `a` or `b`.
// Both bytes are rare in the texts this serves, so the C library's search,
// which looks at many bytes per step, finds them fastest.
inline std::size_t RunWithout(const unsigned char* p, std::size_t n, unsigned char a,
                              unsigned char b) {
  const void* at = std::memchr(p, a, n);
  const std::size_t k =
      at != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(at) - p) : n;
  at = std::memchr(p, b, k);
  return at != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(at) - p) : k;
}

// The length of the leading run of [p, p + n) without a byte below 0x20 and
// without a byte `a` or `b`. On a little-endian machine the first flagged
// byte of a word is its least significant flag; elsewhere that word is
// looked at byte by byte.
inline std::size_t RunWithoutControlOr(const unsigned char* p, std::size_t n, unsigned char a,
                                       unsigned char b) {
  using namespace byte_runs_detail;
  const std::uint64_t as = kOnes * a;
  const std::uint64_t bs = kOnes * b;
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const std::uint64_t flags = StopFlags(Load(p + k), as, bs);
    if (flags == 0) continue;
    if constexpr (std::endian::native == std::endian::little) {
      return k + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
    }
    break;
  }
  while (k < n && p[k] >= 0x20 && p[k] != a && p[k] != b) ++k;
  return k;
}

// The length of the leading run of [p, p + n) of printable ASCII bytes
// (0x20..0x7E): no control byte, no DEL, no byte above 0x7F.
inline std::size_t RunOfPrintableAscii(const unsigned char* p, std::size_t n) {
  using namespace byte_runs_detail;
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const std::uint64_t v = Load(p + k);
    // DEL is the one byte that xor 0x7F makes 0.
    if ((v & kHighs) != 0 || HasLess(v, 0x20) || HasLess(v ^ (kOnes * 0x7F), 1)) break;
  }
  while (k < n && p[k] >= 0x20 && p[k] < 0x7F) ++k;
  return k;
}

// The length of the leading run of [p, p + n) of ASCII bytes (below 0x80).
inline std::size_t RunOfAscii(const unsigned char* p, std::size_t n) {
  using namespace byte_runs_detail;
  std::size_t k = 0;
  while (k + 8 <= n && (Load(p + k) & kHighs) == 0) k += 8;
  while (k < n && p[k] < 0x80) ++k;
  return k;
}

// Turns every byte below 0x20 into a blank, in place.
inline void BlankControlBytes(char* text, std::size_t length) {
  using namespace byte_runs_detail;
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    if (!HasLess(Load(bytes + i), 0x20)) continue;
    for (std::size_t j = i; j < i + 8; ++j) {
      if (bytes[j] < 0x20) bytes[j] = ' ';
    }
  }
  for (; i < length; ++i) {
    if (bytes[i] < 0x20) bytes[i] = ' ';
  }
}

// The Read of a filter that holds a document's whole text: the bytes of
// `text` (`length` of them) from `position` on, at most `maxBytes`, copied to
// `buffer` with control bytes blanked, and `position` moved past them. The
// number copied; 0 at the end, and for a null text or buffer or a maxBytes
// below 1.
inline std::int32_t ReadHeldText(const char* text, std::size_t length, std::size_t& position,
                                 char* buffer, std::int32_t maxBytes) {
  if (text == nullptr || buffer == nullptr || maxBytes <= 0 || position >= length) return 0;
  const std::size_t count = std::min(length - position, static_cast<std::size_t>(maxBytes));
  std::memcpy(buffer, text + position, count);
  BlankControlBytes(buffer, count);
  position += count;
  return static_cast<std::int32_t>(count);
}

}  // namespace quorvan
