/*
 * Compares texts byte by byte after folding, as unsigned values, so bytes above 0x7F sort after
 * every ASCII byte.
 */
#include "base/Ascii.h"

namespace quorvan {

int CompareAsciiNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int d =
        static_cast<unsigned char>(FoldAscii(a[i])) - static_cast<unsigned char>(FoldAscii(b[i]));
    if (d != 0) return d;
  }
  // With a shared prefix the length decides, so "ab" against "ABC" gives -1.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareAsciiNoCase(a, b) == 0;
}

}  // namespace quorvan
