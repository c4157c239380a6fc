#include "cli/QueryWords.h"

#include <array>

#include "base/Utf8.h"
#include "base/Windows1252.h"
#include "indexing/WordScanner.h"

namespace quorvan::cli {

std::vector<std::string> QueryWordsOf(const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  for (const std::string& argument : arguments) {
    const std::string text = IsValidUtf8(argument) ? Utf8ToWindows1252(argument) : argument;
    std::size_t at = 0;
    const bool excluded = !text.empty() && text[0] == '-';
    while (at < text.size()) {
      while (at < text.size() && IsSeparatorByte(static_cast<unsigned char>(text[at]))) ++at;
      const std::size_t start = at;
      while (at < text.size() && !IsSeparatorByte(static_cast<unsigned char>(text[at]))) ++at;
      if (at > start) words.push_back((excluded ? "-" : "") + text.substr(start, at - start));
    }
  }
  return words;
}

std::string OptionAmongWords(const std::vector<std::string>& arguments) {
  static constexpr std::array<const char*, 10> kOptions = {
      "--where", "--distance", "--apart", "--newer", "--older",
      "--page",  "--html",     "--json",  "--help",  "-h"};
  for (const std::string& argument : arguments) {
    for (const char* option : kOptions) {
      const std::string name = option;
      if (argument == name || argument.rfind(name + "=", 0) == 0) return argument;
    }
  }
  return "";
}

}  // namespace quorvan::cli
