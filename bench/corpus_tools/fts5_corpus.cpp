// bench/corpus peer: SQLite FTS5, one row per document (path, text), the HTML
// stripped of its tags before the timing starts. Indexes the list into a
// fresh database (INDEX_RUNS times, default 3: the median times), then runs every query in process
// ranked, `ORDER BY rank LIMIT 200` (its default BM25 ranking), and prints one "key value" line per
// figure; a query's line is "query LABEL MEDIAN_US KEPT MATCHES", the number
// of matches counted outside the timing.
//
//   fts5_corpus LIST DATABASE QUERIES RUNS
//   fts5_corpus - DATABASE QUERIES RUNS    # the queries only, on the database as it is

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common.h"

namespace {

void Check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "fts5_corpus: %s: %s\n", what, sqlite3_errmsg(db));
  std::exit(1);
}

std::string Quoted(const std::string& word) { return "\"" + word + "\""; }

// The query in FTS5's syntax: words joined by AND, NOT for excluded ones,
// NEAR(a b, N) for a window.
std::string Match(const corpus::Query& q) {
  std::string match;
  if (q.distance != 0) {
    match = "NEAR(";
    for (const auto& w : q.words) match += Quoted(w) + " ";
    match += ", " + std::to_string(q.distance) + ")";
  } else {
    for (const auto& w : q.words) match += (match.empty() ? "" : " AND ") + Quoted(w);
  }
  for (const auto& w : q.excluded) match += " NOT " + Quoted(w);
  return match;
}

// A fresh database at `path` holding `docs`, one row each.
void Index(const std::vector<corpus::Document>& docs, const char* path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path, &db), db, "open");
  Check(sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                     "CREATE VIRTUAL TABLE docs USING fts5(path, body);",
                     nullptr, nullptr, nullptr),
        db, "create");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO docs VALUES(?, ?)", -1, &insert, nullptr), db,
        "prepare");
  for (const auto& doc : docs) {
    sqlite3_bind_text(insert, 1, doc.path.c_str(), static_cast<int>(doc.path.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, doc.text.c_str(), static_cast<int>(doc.text.size()),
                      SQLITE_STATIC);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

// The number of documents `match` finds.
long MatchCount(sqlite3* db, const std::string& match) {
  sqlite3_stmt* count = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT count(*) FROM docs WHERE docs MATCH ?", -1, &count, nullptr),
        db, "prepare count");
  sqlite3_bind_text(count, 1, match.c_str(), -1, SQLITE_TRANSIENT);
  const long matches = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
  sqlite3_finalize(count);
  return matches;
}

// Indexes the documents of the list into a fresh database and prints the
// index figures.
void IndexAndReport(const char* listPath, const char* databasePath) {
  std::size_t rawBytes = 0;
  const auto docs = corpus::LoadDocuments(listPath, &rawBytes);
  const long loadedKb = corpus::PeakKilobytes();
  // The index is built INDEX_RUNS times (default 3), each into a fresh
  // database; the figures are the median wall and CPU time.
  const char* indexRunsText = std::getenv("INDEX_RUNS");
  const int indexRuns = std::max(1, indexRunsText != nullptr ? std::atoi(indexRunsText) : 3);
  std::vector<double> cpuTimes, wallTimes;
  for (int run = 0; run < indexRuns; ++run) {
    std::remove(databasePath);
    const double start = corpus::CpuSeconds();
    const double wallStart = corpus::WallSeconds();
    Index(docs, databasePath);
    cpuTimes.push_back(corpus::CpuSeconds() - start);
    wallTimes.push_back(corpus::WallSeconds() - wallStart);
  }
  std::sort(cpuTimes.begin(), cpuTimes.end());
  std::sort(wallTimes.begin(), wallTimes.end());
  std::printf("documents %zu\nbytes %zu\nseconds %.3f\nwall %.3f\nruns %d\npeak_kb %ld\n",
              docs.size(), rawBytes, cpuTimes[(indexRuns - 1) / 2], wallTimes[(indexRuns - 1) / 2],
              indexRuns, corpus::PeakKilobytes() - loadedKb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: fts5_corpus LIST|- DATABASE QUERIES RUNS\n");
    return 2;
  }
  if (std::string(argv[1]) != "-") IndexAndReport(argv[1], argv[2]);

  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READONLY, nullptr), db, "reopen");
  const int runs = std::atoi(argv[4]);
  for (const auto& q : corpus::LoadQueries(argv[3])) {
    const std::string match = Match(q);
    const std::string top = "SELECT rowid FROM docs WHERE docs MATCH ? ORDER BY rank LIMIT " +
                            std::to_string(corpus::kTopDocuments);
    long kept = 0;
    const long matches = MatchCount(db, match);
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(db, top.c_str(), -1, &select, nullptr), db, "prepare query");
    const double us = corpus::MedianMicroseconds(runs, [&] {
      sqlite3_bind_text(select, 1, match.c_str(), -1, SQLITE_STATIC);
      kept = 0;
      while (sqlite3_step(select) == SQLITE_ROW) ++kept;
      sqlite3_reset(select);
    });
    sqlite3_finalize(select);
    std::printf("query %s %.1f %ld %ld\n", q.label.c_str(), us, kept, matches);
  }
  sqlite3_close(db);
  return 0;
}
