#include "cli/serve/SearchServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/IndexDialog.h"
#include "base/ByteRuns.h"
#include "base/KeyList.h"
#include "base/Utf8.h"
#include "cli/CatalogCheck.h"
#include "cli/Commands.h"
#include "cli/QueryWords.h"
#include "cli/SearchRun.h"
#include "cli/SettingRules.h"
#include "cli/TerminalText.h"
#include "cli/serve/BoundedHttpServer.h"
#include "cli/serve/ShownHits.h"
#include "core/EngineCore.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"

namespace quorvan::cli::serve {

extern const char kPageHtml[];
extern const char kStyleCss[];
extern const char kAppJs[];

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kTokenHeader = "X-Quorvan-Token";
constexpr const char* kBeingBuilt =
    "The catalog is being built; search again when the build has finished.";
constexpr const char* kCannotOpen =
    "the catalog cannot be opened: it is being built or cannot be read";
// A value is read as GetProfileKey reads it: at most 255 characters.
constexpr std::uint32_t kValueCapacity = 256;
constexpr std::uint32_t kSectionListCapacity = 32768;
// Documents handed to the browser are read whole; larger ones are refused.
constexpr std::uintmax_t kMaxDocumentBytes = 64u << 20;

// Text of the engine (words, excerpts, file names, the result page) for the
// page; the settings file's text converts with SettingsTextAsUtf8.
std::string Utf8(const std::string& text) { return EngineTextAsUtf8(text); }

void Answer(httplib::Response& response, int status, const Json& body) {
  response.status = status;
  response.set_content(body.dump(), kJsonType);
}

void Fail(httplib::Response& response, int status, const std::string& error) {
  Answer(response, status, Json{{"ok", false}, {"error", error}});
}

// A whole number from 0 (or `low`) to 2^31 - 1; absent parameters keep *value.
Status ReadNumber(const httplib::Request& request, const char* name, std::int64_t low,
                  std::int64_t* value) {
  if (!request.has_param(name)) return Status::Ok();
  const std::string text = request.get_param_value(name);
  if (text.empty()) return Status::Ok();
  std::int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [at, code] = std::from_chars(text.data(), end, number);
  if (code != std::errc() || at != end || number < low || number > 0x7FFFFFFF) {
    return Status::Error(std::string(name) + ": '" + text.substr(0, 32) +
                         "' is not a whole number from " + std::to_string(low) + " to 2147483647");
  }
  *value = number;
  return Status::Ok();
}

// The query as the page sends it: words separated by blanks, each then split
// the way indexing splits text (the tool's rule). A '+' is read as a blank,
// as forms encode blanks: it never belongs to a word, but before a '-' it
// decides whether the following word is excluded.
std::vector<std::string> QueryWordsOfText(std::string text) {
  for (char& c : text) {
    if (c == '+') c = ' ';
  }
  std::vector<std::string> arguments;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) arguments.push_back(word);
  return QueryWordsOf(arguments);
}

// The page's answer to a search that ended short of its hits.
void AnswerSearchFailure(httplib::Response& response, const SearchRun& run,
                         const SearchOutcome& outcome) {
  using Kind = SearchOutcome::Kind;
  switch (outcome.kind) {
    case Kind::kOk: return;
    case Kind::kTooManyWords: return Fail(response, 400, outcome.detail);
    case Kind::kBadQuery: return Fail(response, 400, Utf8(outcome.detail));
    case Kind::kNoDivision:
      // The settings' text converts byte by byte: the sentence as a whole.
      return Fail(
          response, 400,
          SettingsTextAsUtf8(NoDivisionSentence(run.query().where, outcome.divisions, ", ")));
    case Kind::kNoCatalog:
      return Fail(response, 404, "there is no catalog yet: build it with Build catalog");
    case Kind::kDamaged: return Fail(response, 500, Utf8(outcome.detail));
    case Kind::kHeld:
    case Kind::kOpenFailed:
      return Answer(
          response, 503,
          Json{{"ok", false}, {"building", outcome.kind == Kind::kHeld}, {"error", kCannotOpen}});
    case Kind::kWordNotFound:
      return Answer(
          response, 200,
          Json{{"ok", false},
               {"found", 0},
               {"error", "The word '" + Utf8(outcome.detail) + "' is not in the catalog."}});
    case Kind::kNoSearchWord:
      return Answer(response, 200,
                    Json{{"ok", false},
                         {"found", 0},
                         {"error", "The query has no required word that is in the catalog."}});
    case Kind::kSearchFailed:
      return Fail(response, 500, "the search failed (" + EngineCodeText(outcome.result) + ")");
  }
}

bool IsPrintableAscii(std::string_view text) {
  return RunOfPrintableAscii(reinterpret_cast<const unsigned char*>(text.data()), text.size()) ==
         text.size();
}

// The charset a text document is written in, as its bytes tell: a
// byte-order mark, else UTF-8 when the whole text is valid UTF-8, else the
// engine's own code page.
const char* CharsetOf(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return "utf-8";
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return "utf-16";
  return IsValidUtf8(bytes) ? "utf-8" : "windows-1252";
}

std::string ContentTypeOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "htm" || extension == "html") return "text/html";
  if (extension == "txt" || extension == "text" || extension == "log") return "text/plain";
  return "";
}

}  // namespace

SearchServer::SearchServer(DocumentOpener& opener, BuildGate gate, ServerLimits limits)
    : opener_(opener),
      buildGate_(std::move(gate)),
      server_(std::make_unique<BoundedHttpServer>(limits)) {}

SearchServer::~SearchServer() {
  Stop();
  std::thread builder;
  {
    MutexLock hold(&buildMutex_);
    if (host_) host_->PressAbort();
    builder = std::move(builder_);
  }
  if (builder.joinable()) builder.join();
}

Status SearchServer::Bind(std::uint16_t port, const std::string& token) {
  // The library's default would share the port (SO_REUSEPORT) with a second
  // server of the same user, and the kernel would then hand each connection
  // to either one. Only SO_REUSEADDR: a restart may take the port over from
  // connections still closing, a running server keeps it to itself.
  server_->set_socket_options([](int socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
  });
  int bound = -1;
  if (port == 0) {
    bound = server_->bind_to_any_port("127.0.0.1");
  } else if (server_->bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) {
    return Status::Error("cannot listen on 127.0.0.1:" + std::to_string(port) +
                         " (is the port in use? choose another with --port)");
  }
  server_->WidenListenQueue();
  const auto boundPort = static_cast<std::uint16_t>(bound);
  guard_ = token.empty() ? std::make_unique<RequestGuard>(boundPort)
                         : std::make_unique<RequestGuard>(boundPort, token);
  Route();
  return Status::Ok();
}

bool SearchServer::Listen() { return server_->listen_after_bind(); }

void SearchServer::Stop() { server_->StopServing(); }

void SearchServer::WaitForBuild() {
  std::thread builder;
  {
    MutexLock hold(&buildMutex_);
    builder = std::move(builder_);
  }
  if (builder.joinable()) builder.join();
}

bool SearchServer::Guarded(const httplib::Request& request, httplib::Response& response) const {
  if (!guard_->HostAllowed(request.get_header_value("Host"))) {
    Fail(response, 403, "this server answers requests for 127.0.0.1 only");
    return false;
  }
  if (request.has_header("Origin") && !guard_->OriginAllowed(request.get_header_value("Origin"))) {
    Fail(response, 403, "requests from other web pages are refused");
    return false;
  }
  return true;
}

bool SearchServer::TokenChecked(const httplib::Request&, httplib::Response& response,
                                const std::string& token) const {
  if (guard_->TokenMatches(token)) return true;
  Fail(response, 403, "the page's token is missing or wrong; reload the page");
  return false;
}

void SearchServer::Route() {
  httplib::Server& s = *server_;
  s.set_payload_max_length(64 * 1024);
  s.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                         {"Cache-Control", "no-store"},
                         {"Referrer-Policy", "no-referrer"},
                         {"X-Frame-Options", "DENY"}});
  s.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    return Guarded(request, response) ? httplib::Server::HandlerResponse::Unhandled
                                      : httplib::Server::HandlerResponse::Handled;
  });

  s.Get("/", [this](const httplib::Request&, httplib::Response& response) {
    std::string page = kPageHtml;
    const std::string marker = "@TOKEN@";
    const std::size_t at = page.find(marker);
    if (at != std::string::npos) page.replace(at, marker.size(), guard_->token());
    // The engine's result page calls its two functions from javascript: links
    // and onclick attributes, which need inline script; everything else is
    // served from here.
    response.set_header("Content-Security-Policy",
                        "default-src 'self'; script-src 'self' 'unsafe-inline'; "
                        "style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                        "base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
    response.set_content(page, "text/html; charset=utf-8");
  });
  s.Get("/style.css", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kStyleCss, "text/css; charset=utf-8");
  });
  s.Get("/app.js", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kAppJs, "text/javascript; charset=utf-8");
  });

  s.Get("/api/divisions", [](const httplib::Request&, httplib::Response& response) {
    Json names = Json::array();
    for (const std::string& name : DivisionNames()) names.push_back(SettingsTextAsUtf8(name));
    Answer(response, 200, Json{{"ok", true}, {"divisions", names}});
  });
  s.Get("/api/search", [this](const httplib::Request& request, httplib::Response& response) {
    Search(request, response);
  });
  s.Get("/api/settings",
        [this](const httplib::Request&, httplib::Response& response) { ReadSettings(response); });
  s.Post("/api/settings", [this](const httplib::Request& request, httplib::Response& response) {
    if (TokenChecked(request, response, request.get_header_value(kTokenHeader))) {
      WriteSetting(request, response);
    }
  });
  s.Post("/api/open", [this](const httplib::Request& request, httplib::Response& response) {
    if (TokenChecked(request, response, request.get_header_value(kTokenHeader))) {
      OpenDocument(request, response);
    }
  });
  s.Get("/document", [this](const httplib::Request& request, httplib::Response& response) {
    if (TokenChecked(request, response, request.get_param_value("token"))) {
      ServeDocument(request, response);
    }
  });
  s.Post("/api/index/start", [this](const httplib::Request& request, httplib::Response& response) {
    if (TokenChecked(request, response, request.get_header_value(kTokenHeader))) {
      StartIndex(response);
    }
  });
  s.Post("/api/index/abort", [this](const httplib::Request& request, httplib::Response& response) {
    if (TokenChecked(request, response, request.get_header_value(kTokenHeader))) {
      AbortIndex(response);
    }
  });
  s.Get("/api/index/status",
        [this](const httplib::Request&, httplib::Response& response) { IndexStatus(response); });
}

void SearchServer::Search(const httplib::Request& request, httplib::Response& response) {
  const std::string text = request.get_param_value("q");
  if (text.size() > kMaxQueryBytes) {
    return Fail(response, 400,
                "the query is longer than " + std::to_string(kMaxQueryBytes) + " bytes");
  }
  SearchQuery query;
  query.words = QueryWordsOfText(text);
  if (query.words.empty()) return Fail(response, 400, "type the words to find");
  // Said before the numbers are read (the run's own check says it again).
  const Status wordLimit = CheckWordLimit(query.words.size());
  if (!wordLimit.ok()) return Fail(response, 400, wordLimit.message());
  std::int64_t distance = 0, newer = -1, older = -1, page = 1;
  struct NumberParameter {
    const char* name;
    std::int64_t low;
    std::int64_t* value;
  };
  for (const NumberParameter& parameter :
       {NumberParameter{"distance", 0, &distance}, NumberParameter{"newer", 0, &newer},
        NumberParameter{"older", 0, &older}, NumberParameter{"page", 1, &page}}) {
    const Status read = ReadNumber(request, parameter.name, parameter.low, parameter.value);
    if (!read.ok()) return Fail(response, 400, read.message());
  }
  if (newer >= 0 && older >= 0) return Fail(response, 400, "give newer or older, not both");
  const std::string apart = request.get_param_value("apart");
  if (!apart.empty() && apart != "0" && apart != "1") {
    return Fail(response, 400, "apart: give 1 or 0");
  }
  if (apart == "1" && distance == 0) {
    return Fail(response, 400, "apart needs a distance");
  }
  const std::string firstFound = request.get_param_value("firstFound");
  if (!firstFound.empty() && firstFound != "0" && firstFound != "1") {
    return Fail(response, 400, "firstFound: give 1 or 0");
  }
  query.firstFound = firstFound == "1";
  const std::string exact = request.get_param_value("exact");
  if (!exact.empty() && exact != "0" && exact != "1") {
    return Fail(response, 400, "exact: give 1 or 0");
  }
  query.accentForms = exact != "1";
  SettingsText where = SettingsTextFromUtf8(request.get_param_value("where"));
  if (!where.ok()) return Fail(response, 400, "where: " + where.problem);
  query.where = std::move(where.text);
  query.distance = static_cast<std::uint32_t>(distance);
  query.apart = apart == "1";
  if (newer >= 0) {
    query.dateMode = DateMode::kNewer;
    query.days = static_cast<std::int32_t>(newer);
  } else if (older >= 0) {
    query.dateMode = DateMode::kOlder;
    query.days = static_cast<std::int32_t>(older);
  }

  // Declared before the run: the share is given back only after the run's
  // engine has closed the catalog, which an index run then creates afresh.
  std::shared_lock<std::shared_mutex> reading;
  SearchRun run(std::move(query));
  SearchOutcome outcome = run.Check();
  if (!outcome.ok()) return AnswerSearchFailure(response, run, outcome);
  reading = ShareCatalog();
  if (!reading.owns_lock()) {
    return Answer(response, 503, Json{{"ok", false}, {"building", true}, {"error", kBeingBuilt}});
  }
  outcome = run.Run();
  if (!outcome.ok()) return AnswerSearchFailure(response, run, outcome);
  // "found": the hits listed; "total" (ranked searches): every matching document.
  Json answer{{"ok", true}, {"found", run.hits().size()}};
  if (!run.query().firstFound) answer["total"] = run.total();
  if (AddShownHits(answer, run, page)) {
    answer["page"] = Utf8(run.PageText(static_cast<std::int32_t>(page)));
  }
  Answer(response, 200, answer);
}

void SearchServer::ReadSettings(httplib::Response& response) {
  const std::string path = SettingsFile::GetSettingsPath();
  Json sections = Json::array();
  for (const std::string& section :
       SplitKeyList(SettingsFile::ReadString(path, nullptr, nullptr, "", kSectionListCapacity))) {
    Json keys = Json::array();
    for (const std::string& key : SplitKeyList(
             SettingsFile::ReadString(path, section.c_str(), nullptr, "", kKeyListCapacity))) {
      keys.push_back(Json{
          {"key", SettingsTextAsUtf8(key)},
          {"value", SettingValueForPage(section, key,
                                        SettingsFile::ReadString(path, section.c_str(), key.c_str(),
                                                                 "", kValueCapacity))}});
    }
    sections.push_back(Json{{"name", SettingsTextAsUtf8(section)}, {"keys", keys}});
  }
  Answer(response, 200,
         Json{{"ok", true},
              {"path", Utf8(path)},
              {"file", Utf8(platform::NativePath(path))},
              {"sections", sections}});
}

void SearchServer::WriteSetting(const httplib::Request& request, httplib::Response& response) {
  const Json body = Json::parse(request.body, nullptr, false);
  if (!body.is_object()) return Fail(response, 400, "the request is not a JSON object");
  std::string fields[3];
  const char* names[3] = {"section", "key", "value"};
  for (int i = 0; i < 3; ++i) {
    const auto field = body.find(names[i]);
    if (field == body.end() || field->is_null()) continue;
    if (!field->is_string()) return Fail(response, 400, std::string(names[i]) + ": not a text");
    // The value's form depends on the key it is for (a path keeps its bytes).
    SettingsText text = i < 2 ? SettingsTextFromUtf8(field->get<std::string>())
                              : SettingValueFromUser(fields[0], fields[1],
                                                     field->get<std::string>(), /*fromPage=*/true);
    if (!text.ok()) return Fail(response, 400, std::string(names[i]) + ": " + text.problem);
    fields[i] = std::move(text.text);
  }
  const std::string& section = fields[0];
  const std::string& key = fields[1];
  const std::string& value = fields[2];
  // The page changes one known key at a time: no whole sections, no keys the
  // engine does not read (the tool still writes those, with a warning).
  const std::string path = SettingsFile::GetSettingsPath();
  const SettingReview review = ReviewSettingWrite(path, section, key, value);
  if (!review.admitted.ok()) return Fail(response, 400, TextForJson(review.admitted.message()));
  if (review.known == nullptr) {
    return Fail(response, 400, TextForJson(UnknownSettingText(section, key)));
  }

  // Held while writing, so that no build starts between the check and the write.
  MutexLock hold(&buildMutex_);
  if (building_ && review.known->steersBuild) {
    return Fail(response, 409,
                "[" + std::string(review.known->section) +
                    "] is read by the build that is running; change it when the build has "
                    "finished");
  }
  // An empty value deletes the key, as the scripting control does.
  if (!SettingsFile::WriteString(path, section.c_str(), key.c_str(),
                                 value.empty() ? nullptr : value.c_str())) {
    return Fail(response, 500, "cannot write the settings file " + Utf8(path));
  }
  Json answer{{"ok", true}};
  if (!review.warnings.empty()) {
    Json warnings = Json::array();
    for (const std::string& warning : review.warnings) warnings.push_back(TextForJson(warning));
    answer["warnings"] = warnings;
  }
  Answer(response, 200, answer);
}

std::shared_lock<std::shared_mutex> SearchServer::ShareCatalog() {
  {
    MutexLock hold(&buildMutex_);
    if (building_) return {};
  }
  return std::shared_lock(catalog_, std::try_to_lock);
}

int SearchServer::FindCatalogDocument(const std::string& shownPath, httplib::Response& response,
                                      std::string* windowsPath) {
  const std::shared_lock reading = ShareCatalog();
  if (!reading.owns_lock()) {
    Fail(response, 503, kBeingBuilt);
    return 503;
  }
  EngineCore core;
  // A look-up in the file table: the quick damage check is the search's.
  const SearchOutcome opened = OpenCatalog(core, DamageCheck::kSkip);
  if (opened.kind == SearchOutcome::Kind::kNoCatalog) {
    Fail(response, 404, "there is no catalog yet");
    return 404;
  }
  if (!opened.ok()) {
    Fail(response, 503, kCannotOpen);
    return 503;
  }
  // The page names a document as it showed it: in UTF-8, converted from the
  // stored bytes. The stored path of those very bytes wins over another
  // that shows the same (a name in Windows-1252 beside its UTF-8 twin).
  FileTable& files = *core.fileTable();
  bool shown = false;
  for (std::uint32_t id = 0; id < files.count(); ++id) {
    const char* stored = nullptr;
    if (files.Lookup(id, &stored) == nullptr || stored == nullptr) continue;
    if (shownPath == stored) {
      *windowsPath = stored;
      return 0;
    }
    // Plain ASCII shows as it is stored: the comparison above has decided.
    if (!shown && !IsPrintableAscii(stored) && EngineTextAsUtf8(stored) == shownPath) {
      *windowsPath = stored;
      shown = true;
    }
  }
  if (shown) return 0;
  Fail(response, 404, "'" + Utf8(shownPath) + "' is not a document of the catalog");
  return 404;
}

void SearchServer::OpenDocument(const httplib::Request& request, httplib::Response& response) {
  const Json body = Json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("path") || !body["path"].is_string()) {
    return Fail(response, 400, "give the document's path");
  }
  // The result page writes backslashes as slashes in its Edit calls.
  std::string shownPath = body["path"].get<std::string>();
  for (char& c : shownPath) {
    if (c == '/') c = '\\';
  }
  std::string path;
  if (FindCatalogDocument(shownPath, response, &path) != 0) return;
  const std::string native = platform::NativePath(path);
  struct stat status {};
  if (::stat(native.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return Answer(response, 404,
                  Json{{"ok", false},
                       {"caption", "Error during open"},
                       {"error", "The specified file was not found."}});
  }
  const Status opened = opener_.Open(native);
  if (!opened.ok()) {
    return Answer(
        response, 500,
        Json{{"ok", false}, {"caption", "Error during open"}, {"error", opened.message()}});
  }
  Answer(response, 200, Json{{"ok", true}, {"opened", Utf8(path)}});
}

void SearchServer::ServeDocument(const httplib::Request& request, httplib::Response& response) {
  const std::string shownPath = request.get_param_value("path");
  if (shownPath.empty()) return Fail(response, 400, "give the document's path");
  std::string path;
  if (FindCatalogDocument(shownPath, response, &path) != 0) return;
  const std::string native = platform::NativePath(path);
  struct stat status {};
  if (::stat(native.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return Fail(response, 404, "The specified file was not found.");
  }
  if (static_cast<std::uintmax_t>(status.st_size) > kMaxDocumentBytes) {
    return Fail(response, 413, "the document is too large to show here; use Edit");
  }
  std::ifstream file(native, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) return Fail(response, 500, "the document cannot be read");
  // A document is no part of the page: it is shown in a sandbox (an origin of
  // its own, no script), and types the browser should not show are saved.
  response.set_header("Content-Security-Policy",
                      "sandbox; default-src 'none'; style-src *; img-src *");
  std::string type = ContentTypeOf(path);
  if (type.empty()) {
    type = "application/octet-stream";
    response.set_header("Content-Disposition", "attachment");
  } else {
    type += "; charset=";
    type += CharsetOf(bytes);
  }
  response.set_content(bytes, type);
}

void SearchServer::StartIndex(httplib::Response& response) {
  MutexLock hold(&buildMutex_);
  if (building_) return Fail(response, 409, "a build is already running");
  if (builder_.joinable()) builder_.join();  // the last run has ended: building_ is false
  building_ = true;
  host_ = std::make_shared<WebIndexHost>(buildGate_);
  ++runNumber_;
  builder_ = std::thread([this, host = host_] {
    {
      std::unique_lock writing(catalog_);  // waits for searches under way
      EngineCore core;
      if (buildSetup_) buildSetup_(core);
      ShowIndexGenerator(core, *host);
    }
    MutexLock done(&buildMutex_);
    building_ = false;
  });
  Answer(response, 202, Json{{"ok", true}, {"run", runNumber_}});
}

void SearchServer::AbortIndex(httplib::Response& response) {
  MutexLock hold(&buildMutex_);
  if (!building_ || !host_ || !host_->PressAbort()) {
    return Fail(response, 409, "no build is running");
  }
  Answer(response, 200, Json{{"ok", true}});
}

void SearchServer::IndexStatus(httplib::Response& response) {
  std::shared_ptr<WebIndexHost> host;
  bool building = false;
  std::uint32_t run = 0;
  {
    MutexLock hold(&buildMutex_);
    host = host_;
    building = building_;
    run = runNumber_;
  }
  Json body{{"ok", true}, {"run", run}, {"state", building ? "running" : host ? "done" : "idle"}};
  if (host) {
    const WebIndexHost::State state = host->Snapshot();
    body["found"] = state.found;
    body["indexed"] = state.indexed;
    body["aborting"] = state.abortPressed && building;
    Json errors = Json::array();
    for (const std::string& e : state.errors) errors.push_back(Utf8(e));
    body["errors"] = errors;
    if (state.finished) {
      const char* icon = state.icon == MessageIcon::Stop          ? "error"
                         : state.icon == MessageIcon::Exclamation ? "warning"
                                                                  : "information";
      body["message"] =
          Json{{"caption", Utf8(state.caption)}, {"text", Utf8(state.text)}, {"icon", icon}};
    }
  }
  Answer(response, 200, body);
}

}  // namespace quorvan::cli::serve
