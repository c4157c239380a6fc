// Shared by the peer programs of bench/corpus: the document list, the HTML
// tag stripping done before any timing, the queries, wall and CPU time, peak
// memory and the median.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace corpus {

struct Document {
  std::string path;
  std::string text;
};

inline bool IsHtml(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c | 0x20);
  return ext == "htm" || ext == "html";
}

// Text outside tags; scripts and styles are kept as text, entities as written.
inline std::string StripTags(const std::string& html) {
  std::string text;
  text.reserve(html.size());
  bool inTag = false;
  for (char c : html) {
    if (inTag) {
      if (c == '>') {
        inTag = false;
        text += ' ';
      }
    } else if (c == '<') {
      inTag = true;
    } else {
      text += c;
    }
  }
  return text;
}

// Every file of the list, read whole, HTML stripped of its tags.
inline std::vector<Document> LoadDocuments(const char* listPath, std::size_t* rawBytes) {
  std::vector<Document> docs;
  std::ifstream list(listPath);
  std::string path;
  *rawBytes = 0;
  while (std::getline(list, path)) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *rawBytes += text.size();
    if (IsHtml(path)) text = StripTags(text);
    docs.push_back({path, std::move(text)});
  }
  return docs;
}

// One query: its words, which are excluded, and a word window (0: none).
struct Query {
  std::string label;
  std::vector<std::string> words;
  std::vector<std::string> excluded;
  unsigned distance = 0;
};

// The ranked queries keep this many best documents.
inline constexpr int kTopDocuments = 200;

// The queries of the file: one a line, "label|word word -word|distance".
inline std::vector<Query> LoadQueries(const char* path) {
  std::vector<Query> queries;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Query q;
    std::stringstream fields(line);
    std::string words, distance;
    std::getline(fields, q.label, '|');
    std::getline(fields, words, '|');
    std::getline(fields, distance, '|');
    q.distance = distance.empty() ? 0 : static_cast<unsigned>(std::stoul(distance));
    std::stringstream split(words);
    std::string w;
    while (split >> w) (w[0] == '-' ? q.excluded.push_back(w.substr(1)) : q.words.push_back(w));
    queries.push_back(q);
  }
  return queries;
}

inline double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Median wall time in microseconds of `runs` calls of `call`.
template <class Call>
double MedianMicroseconds(int runs, Call call) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    call();
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace corpus
