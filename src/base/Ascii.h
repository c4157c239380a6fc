#pragma once
// ASCII case folding: only 'A'..'Z' fold, every other byte (Windows-1252
// letters too) stays as it is. This is how the settings file compares its
// section and key names, how drive letters and file extensions are matched,
// whatever the process locale. Pure functions; any thread.

#include <string_view>

namespace quorvan {

// 'A'..'Z' to 'a'..'z'; every other byte unchanged.
constexpr char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares folded bytes as unsigned values: negative, 0 or positive; a text
// that is a prefix of the other orders first.
int CompareAsciiNoCase(std::string_view a, std::string_view b);

// True when both texts have the same length and the same folded bytes.
bool EqualAsciiNoCase(std::string_view a, std::string_view b);

}  // namespace quorvan
