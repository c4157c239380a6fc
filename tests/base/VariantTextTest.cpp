// The standard conversion's renderings of numbers, booleans, dates and
// spreadsheet error values.
#include <gtest/gtest.h>

#include "base/VariantText.h"

namespace quorvan {
namespace {

TEST(VariantText, RendersNumbersWithFifteenDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{3, "3"},
               {-0.0, "0"},
               {1.5, "1.5"},
               {0.1 + 0.2, "0.3"},
               {1.0 / 3, "0.333333333333333"},
               {123456789012345, "123456789012345"},
               {1e15, "1E+15"},
               {1e-5, "1E-05"},
               {0.0001, "0.0001"},
               {-2.5e-7, "-2.5E-07"}};
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
  EXPECT_EQ(BooleanText(true), "-1");
  EXPECT_EQ(BooleanText(false), "0");
}

TEST(VariantText, RendersDates) {
  const struct {
    double date;
    const char* text;  // null: refused
  } cases[] = {{45306, "1/15/2024"},
               {45306.5625, "1/15/2024 1:30:00 PM"},
               {45306.999999, "1/16/2024"},  // rounds to the next midnight
               {0, "12:00:00 AM"},
               {0.25, "6:00:00 AM"},
               {2, "1/1/1900"},
               {-1.25, "12/29/1899 6:00:00 AM"},
               {-657434, "1/1/100"},
               {2958465, "12/31/9999"},
               {2958466, nullptr},
               {-657435, nullptr}};
  for (const auto& c : cases) {
    const auto text = DateText(c.date);
    if (c.text == nullptr)
      EXPECT_FALSE(text) << c.date;
    else
      EXPECT_EQ(text.value_or("(refused)"), c.text) << c.date;
  }
  EXPECT_EQ(OleDayNumber(2024, 1, 15), 45306);
  EXPECT_EQ(OleDayNumber(1899, 12, 30), 0);
}

TEST(VariantText, NamesSpreadsheetErrors) {
  EXPECT_EQ(ErrorValueText(0x800A07D7u).value_or(""), "#DIV/0!");
  EXPECT_EQ(ErrorValueStatus("#N/A").value_or(0), 0x800A07FAu);
  EXPECT_FALSE(ErrorValueText(0x80020004u));
  EXPECT_FALSE(ErrorValueStatus("#SPILL?"));
}

}  // namespace
}  // namespace quorvan
