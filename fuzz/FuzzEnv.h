#pragma once
// The scratch environment of an engine fuzz target: one per process, made on
// first use and removed at exit. It is the tests' TestEnv (a private prefix
// with drive Q: mapped to a fresh temporary folder, the settings file inside
// it), so every file a target writes stays inside that folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/TestEnv.h"

namespace quorvan::fuzz {

inline test::TestEnv& Env() {
  static test::TestEnv* env = new test::TestEnv();  // kept to the end: atexit order
  static const bool removed = [] {
    std::atexit([] { delete env; });
    return true;
  }();
  (void)removed;
  return *env;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// `input` cut at every occurrence of `separator` (at most `limit` parts; the
// last part keeps the rest).
inline std::vector<std::string> SplitAt(std::string_view input, std::string_view separator,
                                        std::size_t limit) {
  std::vector<std::string> parts;
  while (parts.size() + 1 < limit) {
    const std::size_t at = input.find(separator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(input.substr(0, at));
    input.remove_prefix(at + separator.size());
  }
  parts.emplace_back(input);
  return parts;
}

}  // namespace quorvan::fuzz
