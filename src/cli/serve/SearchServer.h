#pragma once
// The search page's HTTP server: the page and its files, searches through
// the engine with its own result page, the settings file as a form, opening
// a catalog document, and the index run with its counters. It listens on
// 127.0.0.1 only; RequestGuard says which requests it answers.
//
// Routes (JSON answers carry "ok", and "error" with a sentence when not ok):
//   GET  /, /style.css, /app.js       the page (the token written into it)
//   GET  /api/divisions               the names of the Divisions section
//   GET  /api/search?q=&where=&distance=&apart=&newer=&older=&page=
//                                     found, pages, and the engine's page with the
//                                     shown hits' snippets, or pastEnd (ShownHits.h)
//   GET  /api/settings                every section, its keys and values
//   POST /api/settings                {section, key, value}: write or delete (empty
//                                     value) one known key; 400 for any other, 409
//                                     for a key the running build reads; "warnings"
//   POST /api/open                    {path}: a catalog document to the desktop
//   GET  /document?path=&token=       a catalog document's bytes, sandboxed
//   POST /api/index/start, /api/index/abort; GET /api/index/status
// POST requests and /document need the token (header X-Quorvan-Token, or the
// token parameter for /document).
//
// Connections are served under ServerLimits (BoundedHttpServer): one request
// each, a time for the request to arrive and for the answer to be taken, and
// a cap per client address.
//
// Threads: the library serves requests on a pool of threads; searches may
// run side by side, an index run excludes them (they get the "being built"
// answer) and runs on a thread of its own, at most one at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>

#include "base/Mutex.h"
#include "base/Status.h"
#include "cli/serve/DocumentOpener.h"
#include "cli/serve/RequestGuard.h"
#include "cli/serve/ServerLimits.h"
#include "cli/serve/WebIndexHost.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace quorvan {
class EngineCore;
}

namespace quorvan::cli::serve {

class BoundedHttpServer;

// Query text longer than this is refused before it reaches the engine.
inline constexpr std::size_t kMaxQueryBytes = 4096;

class SearchServer {
 public:
  // `gate`: where each index run waits for a test (see BuildGate); none by default.
  // `opener` must outlive the server.
  explicit SearchServer(DocumentOpener& opener, BuildGate gate = {}, ServerLimits limits = {});
  // Stops serving; a running index run is aborted and waited for.
  ~SearchServer();
  SearchServer(const SearchServer&) = delete;
  SearchServer& operator=(const SearchServer&) = delete;

  // Binds 127.0.0.1:`port` (0: a free port). `token`: empty for a random one.
  // A failure says why.
  Status Bind(std::uint16_t port, const std::string& token = "");
  // Serves until Stop(); false when it could not serve at all.
  bool Listen();
  // Stops listening and ends the connections still open. May be called from
  // any thread (not from a signal handler).
  void Stop();

  std::uint16_t port() const { return guard_ ? guard_->port() : 0; }
  const std::string& token() const { return guard_->token(); }
  // Waits until the index run started last (if any) has ended.
  void WaitForBuild();
  // Called with the index run's engine core before each run (on the build
  // thread): tests install their filters here.
  void SetBuildSetup(std::function<void(EngineCore&)> setup) { buildSetup_ = std::move(setup); }

 private:
  void Route();
  bool Guarded(const httplib::Request& request, httplib::Response& response) const;
  bool TokenChecked(const httplib::Request& request, httplib::Response& response,
                    const std::string& token) const;
  void Search(const httplib::Request& request, httplib::Response& response);
  void ReadSettings(httplib::Response& response);
  void WriteSetting(const httplib::Request& request, httplib::Response& response);
  void OpenDocument(const httplib::Request& request, httplib::Response& response);
  void ServeDocument(const httplib::Request& request, httplib::Response& response);
  void StartIndex(httplib::Response& response);
  void AbortIndex(httplib::Response& response);
  void IndexStatus(httplib::Response& response);
  // A reader's share of the catalog; none (owns_lock() false) while an index
  // run builds it or holds it.
  std::shared_lock<std::shared_mutex> ShareCatalog();
  // The catalog path the page shows as `shownPath` (UTF-8), looked up in the
  // file table and set in *windowsPath as stored. 0 found, else the HTTP
  // status of the answer already written.
  int FindCatalogDocument(const std::string& shownPath, httplib::Response& response,
                          std::string* windowsPath);

  DocumentOpener& opener_;
  const BuildGate buildGate_;  // each run starts from a copy
  std::function<void(EngineCore&)> buildSetup_;
  std::unique_ptr<BoundedHttpServer> server_;
  std::unique_ptr<RequestGuard> guard_;

  // Readers (searches, look-ups) share it; the index run holds it alone. It
  // guards the catalog's files, not members of this class, and is handed out
  // as a std::shared_lock (ShareCatalog), so it stays a std::shared_mutex
  // outside the compiler's analysis.
  std::shared_mutex catalog_;
  Mutex buildMutex_;
  std::shared_ptr<WebIndexHost> host_ GUARDED_BY(buildMutex_);  // the latest run's
  std::thread builder_ GUARDED_BY(buildMutex_);
  bool building_ GUARDED_BY(buildMutex_) = false;
  std::uint32_t runNumber_ GUARDED_BY(buildMutex_) = 0;
};

}  // namespace quorvan::cli::serve
