// bench/corpus peer: SQLite FTS5, one row per document (path, text), the HTML
// stripped of its tags before the timing starts. Indexes the list into a
// fresh database, then runs every query in process (all matching rows read)
// and prints one "key value" line per figure.
//
//   fts5_corpus LIST DATABASE QUERIES RUNS

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: fts5_corpus LIST DATABASE QUERIES RUNS\n");
    return 2;
  }
  std::size_t rawBytes = 0;
  const auto docs = corpus::LoadDocuments(argv[1], &rawBytes);
  const long loadedKb = corpus::PeakKilobytes();
  std::remove(argv[2]);

  const double start = corpus::CpuSeconds();
  sqlite3* db = nullptr;
  Check(sqlite3_open(argv[2], &db), db, "open");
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
  const double seconds = corpus::CpuSeconds() - start;
  std::printf("documents %zu\nbytes %zu\nseconds %.3f\npeak_kb %ld\n", docs.size(), rawBytes,
              seconds, corpus::PeakKilobytes() - loadedKb);

  Check(sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READONLY, nullptr), db, "reopen");
  const int runs = std::atoi(argv[4]);
  for (const auto& q : corpus::LoadQueries(argv[3])) {
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT rowid FROM docs WHERE docs MATCH ?", -1, &select, nullptr),
          db, "prepare query");
    const std::string match = Match(q);
    long hits = 0;
    const double us = corpus::MedianMicroseconds(runs, [&] {
      sqlite3_bind_text(select, 1, match.c_str(), -1, SQLITE_STATIC);
      hits = 0;
      while (sqlite3_step(select) == SQLITE_ROW) ++hits;
      sqlite3_reset(select);
    });
    sqlite3_finalize(select);
    std::printf("query %s %.1f %ld\n", q.label.c_str(), us, hits);
  }
  sqlite3_close(db);
  return 0;
}
