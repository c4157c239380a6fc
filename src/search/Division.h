#pragma once
// A named division of the "Divisions" section: the part of each document, in
// percent of its words, in which the required query words must lie.

#include <cstdint>
#include <string>

namespace quorvan {

struct Division {
  // The two numbers as written ("%d %d"; a missing one keeps 0 or 100).
  std::int32_t low = 0;
  std::int32_t high = 100;
  // The bounds the search uses: taken as unsigned (a negative number counts
  // as above 100), each cut to 100, the lower one less 1, then ordered.
  std::uint32_t from = 0;
  std::uint32_t to = 100;

  // True when the division is read other than written: numbers outside
  // 0..100 or in reverse order.
  bool Adjusted() const { return low < 0 || low > 100 || high < 0 || high > 100 || low > high; }
  // The numbers that, written, give the same bounds ("21 79" for "80 20").
  std::string ReadAs() const;
};

// Reads a division's text the way query setup does.
Division ReadDivision(const std::string& text);

}  // namespace quorvan
