#pragma once
// Everything a filter delivers for its open document, read in calls of
// `chunk` bytes, so tests can check the text and the state kept across calls.

#include <string>

#include "filters/DocumentFilter.h"

namespace quorvan::test {

inline std::string DeliveredText(DocumentFilter& filter, std::int32_t chunk) {
  std::string text;
  std::string buffer(static_cast<std::size_t>(chunk), '\0');
  std::int32_t n;
  while ((n = filter.Read(buffer.data(), chunk)) > 0)
    text.append(buffer.data(), static_cast<std::size_t>(n));
  return text;
}

}  // namespace quorvan::test
