#pragma once
// Word recall against a reference extractor: the share of the words another
// program finds in a real document that a reader of ours finds too. Words
// are runs of letters and digits of Windows-1252 text, ASCII letters folded
// to lower case, as the reference lists (one word a line) are written.

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quorvan::test {

inline std::vector<std::string> WordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string current;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    const bool letter = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') ||
                        (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b != 0xD7 && b != 0xF7) ||
                        b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9A || b == 0x9C ||
                        b == 0x9E || b == 0x9F;
    if (letter) {
      current += (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : ch;
    } else if (!current.empty()) {
      words.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  return data.str();
}

struct Recall {
  int total = 0;  // words of the reference, with repeats
  int hits = 0;   // of them found in the text, each occurrence found once
  double Percent() const { return total == 0 ? 100.0 : hits * 100.0 / total; }
};

// The reference list's words (one a line) found in `text`, counted with repeats.
inline Recall RecallOf(const std::string& referenceList, const std::string& text) {
  std::map<std::string, int> found;
  for (const std::string& word : WordsOf(text)) ++found[word];
  Recall recall;
  std::istringstream lines(referenceList);
  for (std::string word; std::getline(lines, word);) {
    if (word.empty()) continue;
    ++recall.total;
    if (found[word] > 0) {
      --found[word];
      ++recall.hits;
    }
  }
  return recall;
}

}  // namespace quorvan::test
