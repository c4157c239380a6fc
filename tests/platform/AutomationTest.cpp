// The standard conversion of the automation seam: on Windows (and under
// Wine) the runtime's own VariantChangeType, natively our renderings of it.
// The same table on both checks that the POSIX build renders values as the
// runtime does.
#include <gtest/gtest.h>

#include <string>

#include "platform/Automation.h"

namespace quorvan::platform {
namespace {

AutoValue Of(AutoValue::Type type, double number) {
  AutoValue v;
  v.type = type;
  v.number = number;
  return v;
}

TEST(Automation, ConvertsValuesAsTheRuntimeDoes) {
  const struct {
    AutoValue value;
    const char* text;  // null: not convertible
  } cases[] = {
      {Of(AutoValue::Type::Double, 3), "3"},
      {Of(AutoValue::Type::Double, 1.5), "1.5"},
      {Of(AutoValue::Type::Double, -2000), "-2000"},
      {Of(AutoValue::Type::Double, 1.0 / 3), "0.333333333333333"},
      {Of(AutoValue::Type::Double, 1e20), "1E+20"},
      {Of(AutoValue::Type::Double, 2.5e-7), "2.5E-07"},
      {Of(AutoValue::Type::Date, 45306), "1/15/2024"},
      {Of(AutoValue::Type::Date, 45306.5625), "1/15/2024 1:30:00 PM"},
      {Of(AutoValue::Type::Date, 0.25), "6:00:00 AM"},
      {AutoValue::Bool(true), "-1"},
      {AutoValue::Bool(false), "0"},
      {AutoValue::Int(-42), "-42"},
      {AutoValue::Text(u"Z\u00FCrich"), "Z\xC3\xBCrich"},
      {AutoValue::ErrorCode(0x800A07D7u), nullptr},
  };
  for (const auto& c : cases) {
    std::u16string text;
    const bool converted = ChangeTypeToString(c.value, text);
    if (c.text == nullptr) {
      EXPECT_FALSE(converted) << c.value.number;
      continue;
    }
    ASSERT_TRUE(converted) << c.text;
    std::string utf8;
    for (const char16_t u : text) {
      if (u < 0x80) {
        utf8 += static_cast<char>(u);
      } else {
        utf8 += static_cast<char>(0xC0 | (u >> 6));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    EXPECT_EQ(utf8, c.text);
  }
}

}  // namespace
}  // namespace quorvan::platform
