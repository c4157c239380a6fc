/*
 * Converts the engine's single-byte text to UTF-8 for the terminal and JSON, and converts text
 * typed at the terminal back into the settings file's Windows-1252. EngineTextAsUtf8 does the main
 * work: it keeps each valid UTF-8 sequence and sends every run of other bytes through
 * Windows1252ToUtf8. AppendTerminalText and TerminalText convert that way and then escape control
 * bytes with AppendEscaped; on Windows they only escape. SettingsTextFromUtf8 works in the other
 * direction and stops at the first byte or character it cannot convert, saying which in `problem`.
 */
#include "cli/TerminalText.h"

#include <cstdint>
#include <cstdio>

#include "base/ByteRuns.h"
#include "base/Utf8.h"
#include "base/Windows1252.h"

namespace quorvan::cli {

namespace {

// `text` with every control byte (below 0x20, and 0x7F) written as \xNN.
void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // Bytes 0x80 and above are not touched, so multi-byte UTF-8 sequences stay whole; for example,
    // a tab becomes \x09.
    if (byte < 0x20 || byte == 0x7F) {
      // Plain bytes are copied as one run: this writes the run that ends just before the control
      // byte.
      out.append(text, plain, i - plain);
      const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
      out.append(escaped, sizeof escaped);
      plain = i + 1;
    }
  }
  out.append(text, plain, text.size() - plain);
}

}  // namespace

std::string EngineTextAsUtf8(std::string_view bytes) {
  // Text that is valid UTF-8 throughout skips the scan below.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  // Room for half again the input, since each byte above 0x7F grows when it is converted; the
  // string can still grow beyond this.
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t stray = 0;  // start of the run of bytes that begin no valid sequence
  std::size_t at = 0;
  const auto flushStray = [&] {
    if (stray < at) out += Windows1252ToUtf8(std::string(bytes.substr(stray, at - stray)));
  };
  while (at < bytes.size()) {
    char32_t code = 0;
    const std::size_t length =
        static_cast<unsigned char>(bytes[at]) < 0x80 ? 1 : DecodeUtf8(bytes, at, &code);
    // The byte stays in the stray run, which grows until the next valid sequence or the end of the
    // input.
    if (length == 0) {
      ++at;
      continue;
    }
    // The pending stray run must be written before this sequence, or the output would be out of
    // order.
    flushStray();
    out.append(bytes, at, length);
    at += length;
    stray = at;
  }
  // Writes a stray run that reaches the end of the input.
  flushStray();
  return out;
}

std::string TextForJson(const std::string& bytes) { return EngineTextAsUtf8(bytes); }

std::string SettingsTextAsUtf8(std::string_view bytes) {
  return Windows1252ToUtf8(std::string(bytes));
}

void AppendTerminalText(std::string& out, std::string_view bytes) {
  // Printable ASCII reaches the terminal as it is.
  const std::size_t printable =
      RunOfPrintableAscii(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (printable == bytes.size()) {
    out.append(bytes);
    return;
  }
#ifndef _WIN32
  // The printable prefix is ASCII, which the conversion keeps.
  out.append(bytes, 0, printable);
  // The text is converted before it is escaped, so the escaping sees UTF-8, where every control
  // byte is still a single byte below 0x20.
  AppendEscaped(out, EngineTextAsUtf8(bytes.substr(printable)));
#else
  AppendEscaped(out, bytes);
#endif
}

std::string TerminalText(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendTerminalText(out, bytes);
  return out;
}

std::string TerminalSettingsText(std::string_view bytes) {
  std::string out;
#ifndef _WIN32
  AppendEscaped(out, SettingsTextAsUtf8(bytes));
#else
  AppendEscaped(out, bytes);
#endif
  return out;
}

SettingsText SettingsTextFromUtf8(std::string_view typed) {
  SettingsText converted;
  converted.text.reserve(typed.size());
  for (std::size_t at = 0; at < typed.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(typed, at, &code);
    if (length == 0) {
      char hex[8];
      // The message quotes the whole typed text through TerminalText, so any control bytes in it
      // appear escaped.
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(typed[at]));
      converted.problem = "'" + TerminalText(std::string(typed)) + "' is not UTF-8 text (byte " +
                          hex + " at offset " + std::to_string(at) + ")";
      return converted;
    }
    if (code == 0) {
      converted.problem = "a name or value cannot hold a NUL character";
      return converted;
    }
    // FromUnicode takes a char16_t, so a character above U+FFFF is treated as not held; a negative
    // result marks a character that Windows-1252 lacks.
    const int byte = code <= 0xFFFF ? cp1252::FromUnicode(static_cast<char16_t>(code)) : -1;
    if (byte < 0) {
      char number[16];
      std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
      converted.problem = "'" + TerminalText(std::string(typed)) + "' holds '" +
                          std::string(typed.substr(at, length)) + "' (" + number +
                          "), which the settings file cannot hold: it is written in Windows-1252";
      return converted;
    }
    converted.text += static_cast<char>(byte);
    at += length;
  }
  return converted;
}

SettingsText SettingsTextFromTerminal(std::string_view typed) {
#ifndef _WIN32
  return SettingsTextFromUtf8(typed);
#else
  return {std::string(typed), ""};
#endif
}

}  // namespace quorvan::cli
