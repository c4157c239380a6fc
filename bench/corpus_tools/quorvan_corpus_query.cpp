// bench/corpus, the engine's side of the query figures: opens the catalog of
// the settings in force ($QUORVAN_PREFIX) for searching and runs every query
// of the file in process, two ways:
//   ranked  the tool's default search (search/RankedSearch.h): the query's
//           tokens resolved in the dictionary, every matching document
//           ranked, the best LIMIT kept (their files looked up, as the tool
//           does); printed as "query LABEL MEDIAN_US KEPT MATCHES"
//   first   the engine's own search (setup plus execution), the first
//           HitsPerPage x HitPages documents found; printed as
//           "first LABEL MEDIAN_US HITS"
// Each figure is the median of RUNS runs.
//
//   quorvan_corpus_query QUERIES RUNS [LIMIT]      # LIMIT: 200

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common.h"
#include "core/EngineCore.h"
#include "search/QueryTerms.h"
#include "search/RankedSearch.h"

namespace {

// The query as the tool's tokens: the words, then each excluded one with '-'.
std::vector<std::string> Tokens(const corpus::Query& q) {
  std::vector<std::string> tokens = q.words;
  for (const auto& w : q.excluded) tokens.push_back("-" + w);
  return tokens;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: quorvan_corpus_query QUERIES RUNS [LIMIT]\n");
    return 2;
  }
  quorvan::EngineCore core;
  if (core.Init(true) != quorvan::result::Ok) {
    std::fprintf(stderr, "quorvan_corpus_query: the catalog cannot be opened\n");
    return 1;
  }
  const int runs = std::atoi(argv[2]);
  const auto limit = static_cast<std::uint32_t>(argc == 4 ? std::atol(argv[3]) : 200);
  quorvan::RankedSearch ranked(core.catalog());
  for (const auto& q : corpus::LoadQueries(argv[1])) {
    const std::vector<std::string> tokens = Tokens(q);
    bool ok = true;
    const double rankedUs = corpus::MedianMicroseconds(runs, [&] {
      quorvan::RankedQuery query;
      ok = quorvan::BuildRankedQuery(*core.dictionary(), tokens, {}, &query).ok();
      query.distance = q.distance;
      ok = ok && ranked.Run(query, limit) == quorvan::result::Ok;
    });
    std::printf("query %s %.1f %ld %ld\n", q.label.c_str(), rankedUs,
                ok ? static_cast<long>(ranked.hits().size()) : -1L,
                ok ? static_cast<long>(ranked.total()) : -1L);

    std::string text;
    for (const auto& token : tokens) text += token + " ";
    const double firstUs = corpus::MedianMicroseconds(runs, [&] {
      ok = core.InitSearchEx(text.c_str(), "", q.distance, true, 0, 0) == quorvan::result::Ok &&
           core.ExecuteSearch() == quorvan::result::Ok;
    });
    std::printf("first %s %.1f %ld\n", q.label.c_str(), firstUs,
                ok ? static_cast<long>(core.hitCount()) : -1L);
  }
  return 0;
}
