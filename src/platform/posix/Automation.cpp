/*
 * On POSIX no automation server can be started (null is returned), and values are turned into
 * UTF-16 text here.
 */
#include "platform/Automation.h"

#include "base/VariantText.h"

namespace quorvan::platform {

std::shared_ptr<AutoObject> StartAutomationServer(const char*) { return nullptr; }

// Strings pass through unchanged; numbers, booleans and dates are formatted as text, then widened
// byte by byte. Empty gives empty text, while a date DateText rejects or any other type fails.
bool ChangeTypeToString(const AutoValue& value, std::u16string& text) {
  std::string ascii;
  switch (value.type) {
    case AutoValue::Type::Empty: break;
    case AutoValue::Type::String: text = value.string; return true;
    case AutoValue::Type::Int32: ascii = std::to_string(value.int32); break;
    case AutoValue::Type::Boolean: ascii = BooleanText(value.boolean); break;
    case AutoValue::Type::Double: ascii = NumberText(value.number); break;
    case AutoValue::Type::Date: {
      const auto date = DateText(value.number);
      if (!date) return false;
      ascii = *date;
      break;
    }
    default: return false;
  }
  text.assign(ascii.begin(), ascii.end());
  return true;
}

}  // namespace quorvan::platform
