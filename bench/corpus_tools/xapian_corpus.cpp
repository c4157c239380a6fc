// bench/corpus peer: Xapian, one document per file, positions on, no
// stemming, the HTML stripped of its tags before the timing starts. Indexes
// the list into a fresh database, then runs every query in process, its best
// 200 documents under the default weighting (BM25), and prints one
// "key value" line per figure; a query's line is
// "query LABEL MEDIAN_US KEPT MATCHES", the matches counted outside the
// timing.
//
//   xapian_corpus LIST DATABASE QUERIES RUNS
//   xapian_corpus - DATABASE QUERIES RUNS    # the queries only, on the database as it is

#include <xapian.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Common.h"

namespace {

std::string Lower(std::string word) {
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return word;
}

Xapian::Query Build(const corpus::Query& q) {
  std::vector<Xapian::Query> terms;
  for (const auto& w : q.words) terms.emplace_back(Lower(w));
  Xapian::Query query =
      q.distance != 0
          ? Xapian::Query(Xapian::Query::OP_NEAR, terms.begin(), terms.end(), q.distance + 1)
          : Xapian::Query(Xapian::Query::OP_AND, terms.begin(), terms.end());
  for (const auto& w : q.excluded) {
    query = Xapian::Query(Xapian::Query::OP_AND_NOT, query, Xapian::Query(Lower(w)));
  }
  return query;
}

// Indexes the documents of the list into a fresh database and prints the
// index figures.
void IndexAndReport(const char* listPath, const char* databasePath) {
  std::size_t rawBytes = 0;
  const auto docs = corpus::LoadDocuments(listPath, &rawBytes);
  const long loadedKb = corpus::PeakKilobytes();
  std::filesystem::remove_all(databasePath);

  const double start = corpus::CpuSeconds();
  const double wallStart = corpus::WallSeconds();
  {
    Xapian::WritableDatabase db(databasePath, Xapian::DB_CREATE_OR_OVERWRITE);
    Xapian::TermGenerator generator;
    generator.set_stemming_strategy(Xapian::TermGenerator::STEM_NONE);
    db.begin_transaction(false);
    for (const auto& doc : docs) {
      Xapian::Document document;
      generator.set_document(document);
      generator.index_text(doc.text);  // with positions
      document.set_data(doc.path);
      db.add_document(document);
    }
    db.commit_transaction();
    db.close();
  }
  const double seconds = corpus::CpuSeconds() - start;
  const double wall = corpus::WallSeconds() - wallStart;
  std::printf("documents %zu\nbytes %zu\nseconds %.3f\nwall %.3f\npeak_kb %ld\n", docs.size(),
              rawBytes, seconds, wall, corpus::PeakKilobytes() - loadedKb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: xapian_corpus LIST|- DATABASE QUERIES RUNS\n");
    return 2;
  }
  if (std::string(argv[1]) != "-") IndexAndReport(argv[1], argv[2]);

  Xapian::Database db(argv[2]);
  Xapian::Enquire enquire(db);
  const int runs = std::atoi(argv[4]);
  for (const auto& q : corpus::LoadQueries(argv[3])) {
    enquire.set_query(Build(q));
    const long matches = enquire.get_mset(0, db.get_doccount()).size();
    long kept = 0;
    const double us = corpus::MedianMicroseconds(
        runs, [&] { kept = enquire.get_mset(0, corpus::kTopDocuments).size(); });
    std::printf("query %s %.1f %ld %ld\n", q.label.c_str(), us, kept, matches);
  }
  return 0;
}
