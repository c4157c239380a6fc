// bench/corpus, the engine's side of the query figures: opens the catalog of
// the settings in force ($QUORVAN_PREFIX) for searching and runs every query
// of the file in process (setup plus execution), printing
// "query LABEL MEDIAN_US HITS" per query.
//
//   quorvan_corpus_query QUERIES RUNS

#include <cstdio>
#include <cstdlib>

#include "Common.h"
#include "core/EngineCore.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvan_corpus_query QUERIES RUNS\n");
    return 2;
  }
  quorvan::EngineCore core;
  if (core.Init(true) != quorvan::result::Ok) {
    std::fprintf(stderr, "quorvan_corpus_query: the catalog cannot be opened\n");
    return 1;
  }
  const int runs = std::atoi(argv[2]);
  for (const auto& q : corpus::LoadQueries(argv[1])) {
    std::string text;
    for (const auto& w : q.words) text += w + " ";
    for (const auto& w : q.excluded) text += "-" + w + " ";
    bool ok = true;
    const double us = corpus::MedianMicroseconds(runs, [&] {
      ok = core.InitSearchEx(text.c_str(), "", q.distance, true, 0, 0) == quorvan::result::Ok &&
           core.ExecuteSearch() == quorvan::result::Ok;
    });
    std::printf("query %s %.1f %ld\n", q.label.c_str(), us,
                ok ? static_cast<long>(core.hitCount()) : -1L);
  }
  return 0;
}
