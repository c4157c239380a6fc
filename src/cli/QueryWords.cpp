#include "cli/QueryWords.h"

#include <array>

#include "base/Utf8.h"
#include "base/Windows1252.h"
#include "search/QueryTerms.h"

namespace quorvan::cli {

namespace {

// A phrase's token: its words between quotes ("harbour boats"), or the word
// alone when it has one; none when it has no word.
void AddPhrase(const std::string& text, bool excluded, std::vector<std::string>& tokens) {
  const std::vector<std::string> words = SplitQueryWords(text);
  if (words.empty()) return;
  std::string token = excluded ? "-" : "";
  if (words.size() == 1) {
    tokens.push_back(token + words[0]);
    return;
  }
  token += '"';
  for (std::size_t i = 0; i < words.size(); ++i) token += (i == 0 ? "" : " ") + words[i];
  tokens.push_back(token + '"');
}

}  // namespace

std::vector<std::string> QueryWordsOf(const std::vector<std::string>& arguments) {
  std::vector<std::string> tokens;
  std::string phrase;  // the open phrase's text so far
  bool inPhrase = false;
  bool phraseExcluded = false;
  for (const std::string& argument : arguments) {
    const std::string text = IsValidUtf8(argument) ? Utf8ToWindows1252(argument) : argument;
    // A '-' inside an open phrase separates; it excludes nothing.
    const bool excluded = !inPhrase && !text.empty() && text[0] == '-';
    if (inPhrase) phrase += ' ';  // arguments stand apart as if a blank stood between them
    std::size_t at = 0;
    while (at < text.size()) {
      if (inPhrase) {
        const std::size_t close = text.find('"', at);
        phrase.append(text, at, close == std::string::npos ? std::string::npos : close - at);
        if (close == std::string::npos) break;
        AddPhrase(phrase, phraseExcluded, tokens);
        inPhrase = false;
        at = close + 1;
        continue;
      }
      const std::size_t quote = text.find('"', at);
      const std::size_t end = quote == std::string::npos ? text.size() : quote;
      for (std::string& word : SplitQueryWords(std::string_view(text).substr(at, end - at))) {
        tokens.push_back((excluded ? "-" : "") + word);
      }
      if (quote == std::string::npos) break;
      inPhrase = true;
      phraseExcluded = excluded;
      phrase.clear();
      at = quote + 1;
    }
  }
  if (inPhrase) AddPhrase(phrase, phraseExcluded, tokens);  // an unclosed quote runs to the end
  return tokens;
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
