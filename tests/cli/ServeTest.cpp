// `quorvan serve` over HTTP: the page and its files, searches with the
// engine's result page, the settings form, opening documents, the index run,
// and the checks that keep other web pages from changing anything.

#ifdef QUORVAN_HAVE_SERVE

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "GateKeeper.h"
#include "RunIndexFixture.h"
#include "cli/serve/DocumentOpener.h"
#include "cli/serve/RequestGuard.h"
#include "cli/serve/SearchServer.h"
#include "cli/serve/ServerLimits.h"
#include "common/PollUntil.h"
#include "core/EngineCore.h"
#include "filters/DocumentFilter.h"
#include "platform/Paths.h"

namespace quorvan::test {
namespace {

using Json = nlohmann::json;
using cli::serve::SearchServer;

const std::string kToken(64, 'a');

// Records what would have been started.
class RecordingOpener : public cli::serve::DocumentOpener {
 public:
  Status Open(const std::string& nativePath) override {
    opened.push_back(nativePath);
    return Status::Ok();
  }
  std::vector<std::string> opened;
};

class ServeTest : public RunIndexFixture {
 protected:
  void SetUp() override {
    RunIndexFixture::SetUp();
    WriteDocument("a.txt", "apple pear plum");
    WriteDocument("b.txt", "apple apple caf\xE9");
    WriteDocument("sub/c.txt", "apple cherry");
    env_.SetSetting("Divisions", "Head", "0 20");
    ASSERT_EQ(Quorvan({"index"}).code, 0);
    StartServer();
  }
  void TearDown() override {
    StopServer();
    RunIndexFixture::TearDown();
  }

  void StartServer(cli::BuildGate gate = {}, cli::serve::ServerLimits limits = {}) {
    server_ = std::make_unique<SearchServer>(opener_, std::move(gate), limits);
    const Status bound = server_->Bind(0, kToken);
    ASSERT_TRUE(bound.ok()) << bound.message();
    listener_ = std::thread([this] { server_->Listen(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    // No answer is late on a slow machine: the bound only ends a hang.
    client_->set_connection_timeout(kHangBound);
    client_->set_read_timeout(kHangBound);
    client_->set_write_timeout(kHangBound);
    // Answered once the listener serves: a Stop before that would be lost.
    ASSERT_TRUE(Get("/"));
  }
  void StopServer() {
    if (!server_) return;
    server_->Stop();
    listener_.join();
    server_.reset();
  }

  std::string HostHeader() const { return "127.0.0.1:" + std::to_string(server_->port()); }

  httplib::Result Get(const std::string& path, httplib::Headers headers = {}) {
    return client_->Get(path.c_str(), headers);
  }
  httplib::Result Post(const std::string& path, const Json& body, const std::string& token = kToken,
                       httplib::Headers headers = {}) {
    if (!token.empty()) headers.emplace("X-Quorvan-Token", token);
    return client_->Post(path.c_str(), headers, body.dump(), "application/json");
  }
  static Json Body(const httplib::Result& r) { return Json::parse(r->body, nullptr, false); }

  std::string Search(const std::string& parameters, int* status = nullptr) {
    auto r = Get("/api/search?" + parameters);
    if (status != nullptr) *status = r ? r->status : 0;
    return r ? r->body : "";
  }
  std::string Settings() const { return env_.ReadFile("QuorVan.ini"); }

  RecordingOpener opener_;
  std::unique_ptr<SearchServer> server_;
  std::thread listener_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(ServeTest, PageCarriesTheTokenAndEverythingComesFromTheServer) {
  auto page = Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("content=\"" + kToken + "\""), std::string::npos);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'self'"),
            std::string::npos);
  auto script = Get("/app.js");
  auto style = Get("/style.css");
  ASSERT_TRUE(script && style);
  EXPECT_NE(script->body.find("window.GotoResultPage"), std::string::npos);
  EXPECT_NE(script->body.find("window.EditDocument"), std::string::npos);
  EXPECT_EQ(style->get_header_value("Content-Type"), "text/css; charset=utf-8");
  for (const std::string* text : {&page->body, &script->body, &style->body}) {
    EXPECT_EQ(text->find("http://"), std::string::npos);  // no outside resources
    EXPECT_EQ(text->find("https://"), std::string::npos);
  }
  EXPECT_EQ(Get("/nothing-here")->status, 404);
}

TEST_F(ServeTest, SearchAnswersWithTheEnginesPageInUtf8) {
  int status = 0;
  Json answer = Json::parse(Search("q=apple", &status));
  EXPECT_EQ(status, 200);
  ASSERT_TRUE(answer["ok"].get<bool>()) << answer;
  EXPECT_EQ(answer["found"], 3);
  const std::string page = answer["page"];
  EXPECT_NE(page.find("Documents found :<B> 3</B>"), std::string::npos) << page;
  EXPECT_NE(page.find("EditDocument('" + std::string("R:/sub/c.txt") + "')"), std::string::npos);
  EXPECT_NE(page.find("caf\xC3\xA9"), std::string::npos);  // the excerpt converted from 1252

  env_.SetSetting("output", "HitsPerPage", "1");
  env_.SetSetting("output", "HitPages", "5");
  answer = Json::parse(Search("q=apple&page=2"));
  const std::string second = answer["page"];
  EXPECT_NE(second.find("Documents shown :<B> 2 - 2"), std::string::npos) << second;
  EXPECT_NE(second.find("GotoResultPage(1)"), std::string::npos);

  answer = Json::parse(Search("q=apple+-pear&newer=10"));  // written today, pear excluded
  EXPECT_EQ(answer["found"], 2) << answer;
  answer = Json::parse(Search("q=apple&older=10"));
  EXPECT_EQ(answer["found"], 0) << answer;
  answer = Json::parse(Search("q=apple&where=head&distance=3&apart=0"));
  EXPECT_TRUE(answer["ok"].get<bool>()) << answer;

  answer = Json::parse(Search("q=zzzz", &status));
  EXPECT_EQ(status, 200);
  EXPECT_FALSE(answer["ok"].get<bool>());
  EXPECT_EQ(answer["error"], "The word 'zzzz' is not in the catalog.");
}

TEST_F(ServeTest, EachShownHitHasItsSnippetAndAPagePastTheEndHasNoHits) {
  env_.SetSetting("output", "HitsPerPage", "2");
  env_.SetSetting("output", "HitPages", "5");
  Json answer = Json::parse(Search("q=apple"));
  ASSERT_TRUE(answer["ok"].get<bool>()) << answer;
  EXPECT_EQ(answer["found"], 3);
  EXPECT_EQ(answer["pages"], 2);
  EXPECT_TRUE(answer.contains("page"));
  ASSERT_EQ(answer["hits"].size(), 2u) << answer;  // the shown page's hits only
  const Json& best = answer["hits"][0];
  EXPECT_EQ(best["path"], "R:\\b.txt");
  EXPECT_EQ(best["snippet"], "apple apple caf\xC3\xA9");  // UTF-8, as the JSON carries it
  EXPECT_EQ(best["marks"], Json::parse("[[0, 5], [6, 11]]"));
  EXPECT_EQ(best["snippetKind"], "found");

  answer = Json::parse(Search("q=caf%C3%A9"));
  ASSERT_EQ(answer["hits"].size(), 1u) << answer;
  EXPECT_EQ(answer["hits"][0]["marks"], Json::parse("[[12, 17]]"));  // after the conversion

  answer = Json::parse(Search("q=apple&page=2"));
  ASSERT_EQ(answer["hits"].size(), 1u) << answer;
  EXPECT_EQ(answer["hits"][0]["path"], "R:\\a.txt");
  EXPECT_EQ(answer["hits"][0]["snippet"], "apple pear plum");

  // Past the last page: no page, no hits (the engine's page would repeat the last).
  answer = Json::parse(Search("q=apple&page=5"));
  EXPECT_TRUE(answer["ok"].get<bool>()) << answer;
  EXPECT_EQ(answer["found"], 3);
  EXPECT_EQ(answer["pages"], 2);
  EXPECT_EQ(answer["pastEnd"], true);
  EXPECT_FALSE(answer.contains("page"));
  EXPECT_FALSE(answer.contains("hits"));
}

// b.txt (apple 2 of 3 words) is the best apple document, sub/c.txt the
// newest: with room for one hit the engine's walk stops at sub/c.txt.
TEST_F(ServeTest, SearchRanksEveryMatchUnlessTheFirstFoundAreAsked) {
  env_.SetSetting("output", "HitsPerPage", "1");
  Json answer = Json::parse(Search("q=apple"));
  EXPECT_EQ(answer["found"], 1) << answer;
  EXPECT_EQ(answer["total"], 3) << answer;
  std::string page = answer["page"];
  EXPECT_NE(page.find("EditDocument('R:/b.txt')"), std::string::npos) << page;

  answer = Json::parse(Search("q=apple&firstFound=1"));
  EXPECT_EQ(answer["found"], 1) << answer;
  EXPECT_FALSE(answer.contains("total")) << answer;
  page = answer["page"];
  EXPECT_NE(page.find("EditDocument('R:/sub/c.txt')"), std::string::npos) << page;
  EXPECT_EQ(Json::parse(Search("q=apple&firstFound=0"))["total"], 3);
}

TEST_F(ServeTest, AccentFormsAreFoundUnlessExactIsAsked) {
  Json answer = Json::parse(Search("q=CAFE"));
  ASSERT_TRUE(answer["ok"].get<bool>()) << answer;
  EXPECT_EQ(answer["total"], 1);
  EXPECT_EQ(answer["hits"][0]["path"], "R:\\b.txt");

  answer = Json::parse(Search("q=cafe&exact=1"));
  EXPECT_FALSE(answer["ok"].get<bool>()) << answer;
  EXPECT_EQ(answer["error"], "The word 'cafe' is not in the catalog.");

  int status = 0;
  answer = Json::parse(Search("q=cafe&exact=2", &status));
  EXPECT_EQ(status, 400);
  EXPECT_EQ(answer["error"], "exact: give 1 or 0");
}

TEST_F(ServeTest, ADamagedCatalogIsReportedNotSearched) {
  std::string cut = env_.ReadFile("catalog/FileMap.bin");
  cut.resize(cut.size() - 100);
  env_.WriteFile("catalog/FileMap.bin", cut);
  int status = 0;
  const Json answer = Json::parse(Search("q=apple", &status));
  EXPECT_EQ(status, 500);
  EXPECT_FALSE(answer["ok"].get<bool>());
  EXPECT_NE(answer["error"].get<std::string>().find("is damaged (FileMap.bin: 107904 bytes"),
            std::string::npos)
      << answer;
}

// Every way a search or a document look-up ends short of its answer, each
// with its status and its whole JSON: the page's script reads "building" and
// shows "error" as it stands.
TEST_F(ServeTest, SearchesAndLookUpsThatCannotRunAnswerWithTheirStatusAndReason) {
  const std::string cannotOpen =
      "the catalog cannot be opened: it is being built or cannot be read";
  const std::string document = "/document?path=R:%5Cb.txt&token=" + kToken;
  env_.SetSetting("Divisions", "Tail", "80 100");
  int status = 0;
  EXPECT_EQ(Json::parse(Search("q=apple&where=Body", &status)),
            (Json{{"ok", false},
                  {"error", "no division 'Body' in the Divisions section; defined: Head, Tail"}}));
  EXPECT_EQ(status, 400);
  EXPECT_EQ(Json::parse(Search("q=-apple", &status)),
            (Json{{"ok", false},
                  {"found", 0},
                  {"error", "The query has no required word that is in the catalog."}}));
  EXPECT_EQ(status, 200);
  {
    EngineCore builder;  // an index run of another program holds the catalog
    ASSERT_EQ(builder.Init(false), result::Ok);
    EXPECT_EQ(Json::parse(Search("q=apple", &status)),
              (Json{{"ok", false}, {"building", true}, {"error", cannotOpen}}));
    EXPECT_EQ(status, 503);
    auto r = Get(document);
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(Body(r), (Json{{"ok", false}, {"error", cannotOpen}}));
  }
  env_.Remove("catalog/DictRoot.bin");
  EXPECT_EQ(
      Json::parse(Search("q=apple", &status)),
      (Json{{"ok", false}, {"error", "there is no catalog yet: build it with Build catalog"}}));
  EXPECT_EQ(status, 404);
  auto r = Get(document);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(Body(r), (Json{{"ok", false}, {"error", "there is no catalog yet"}}));
  EXPECT_FALSE(env_.Exists("catalog/DictRoot.bin"));
}

TEST_F(ServeTest, BadSearchInputIsRefusedWithTheReason) {
  std::string manyWords;
  for (int i = 0; i < 65; ++i) manyWords += "apple+";
  struct Case {
    std::string parameters;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"q=" + std::string(5000, 'a'), "the query is longer than 4096 bytes"},
      {"q=", "type the words to find"},
      {"q=" + manyWords, "the query has 65 words; at most 64 can be searched"},
      {"q=apple&distance=-1", "distance: '-1' is not a whole number from 0 to 2147483647"},
      {"q=apple&distance=3x", "distance: '3x' is not a whole number"},
      {"q=apple&page=0", "page: '0' is not a whole number from 1 to 2147483647"},
      {"q=apple&newer=99999999999", "newer: '99999999999' is not a whole number"},
      {"q=apple&newer=1&older=2", "give newer or older, not both"},
      {"q=apple&apart=1", "apart needs a distance"},
      {"q=apple&firstFound=2", "firstFound: give 1 or 0"},
      {"q=apple&where=Body", "no division 'Body' in the Divisions section; defined: Head"},
  };
  for (const Case& c : cases) {
    int status = 0;
    const std::string body = Search(c.parameters, &status);
    EXPECT_EQ(status, 400) << c.parameters;
    EXPECT_NE(body.find(c.error), std::string::npos) << c.parameters << " -> " << body;
  }
}

TEST_F(ServeTest, SettingsAreListedAndOneKnownKeyIsWrittenOrDeletedAtATime) {
  Json listed = Body(Get("/api/settings"));
  ASSERT_TRUE(listed["ok"].get<bool>());
  bool sawDrives = false;
  for (const auto& section : listed["sections"]) {
    for (const auto& key : section["keys"]) {
      sawDrives = sawDrives ||
                  (section["name"] == "index" && key["key"] == "drives" && key["value"] == "R");
    }
  }
  EXPECT_TRUE(sawDrives) << listed;

  auto r = Post("/api/settings", {{"section", "output"}, {"key", "HitsPerPage"}, {"value", "50"}});
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_NE(Settings().find("HitsPerPage=50"), std::string::npos);
  r = Post("/api/settings", {{"section", "Divisions"}, {"key", "Caf\xC3\xA9"}, {"value", "0 9"}});
  EXPECT_EQ(r->status, 200) << r->body;  // a division's name is the user's own
  EXPECT_NE(Settings().find("Caf\xE9=0 9"), std::string::npos);

  r = Post("/api/settings", {{"section", "output"}, {"key", "HitsPerPage"}, {"value", ""}});
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(Settings().find("HitsPerPage"), std::string::npos);  // empty value: key deleted
  EXPECT_NE(Settings().find("[output]"), std::string::npos);

  // Every request names a known section and key; anything else changes nothing.
  Post("/api/settings", {{"section", "output"}, {"key", "HitPages"}, {"value", "2"}});
  const std::string before = Settings();
  const std::vector<std::pair<Json, std::string>> bad = {
      {{{"section", "output"}}, "section and key names must not be empty"},
      {{{"section", "output"}, {"key", ""}}, "section and key names must not be empty"},
      {{{"section", ""}, {"key", "HitPages"}, {"value", "1"}}, "must not be empty"},
      {{{"section", "output"}, {"key", "HitPage"}, {"value", "1"}},
       "[output] HitPage is not a key the engine reads; its keys there: HitsPerPage, HitPages"},
      {{{"section", "s"}, {"key", "a"}, {"value", "1"}}, "[s] is not a section the engine reads"},
      {{{"section", "a]b"}, {"key", "a"}, {"value", "1"}}, "must not contain ']'"},
      {{{"section", "output"}, {"key", "a=b"}, {"value", "1"}}, "must not contain '='"},
      {{{"section", "output"}, {"key", "HitPages"}, {"value", "1\n[index]"}}, "line breaks"},
      {{{"section", "ExtensionMap"}, {"key", "*.html"}, {"value", "@html"}},
       "ExtensionMap keys are bare extensions: write 'html', not '*.html'"},
      {{{"section", "WordMap"}, {"key", "init"}, {"value", "2147483647"}},
       "[WordMap] init is 2147483647 MB, more than the "},
      {{{"section", "output"}, {"key", 5}}, "key: not a text"},
      {Json::array(), "not a JSON object"},
  };
  for (const auto& [body, error] : bad) {
    r = Post("/api/settings", body);
    EXPECT_EQ(r->status, 400) << body;
    EXPECT_EQ(Body(r)["ok"], false);
    EXPECT_NE(Body(r)["error"].get<std::string>().find(error), std::string::npos) << r->body;
  }
  EXPECT_EQ(Settings(), before);
}

TEST_F(ServeTest, AFilterTheEngineDoesNotKnowIsWrittenWithAWarning) {
  for (const std::string value : {"@nonsense", "@html ; comment", "md text"}) {
    auto r = Post("/api/settings", {{"section", "ExtensionMap"}, {"key", "md"}, {"value", value}});
    ASSERT_EQ(r->status, 200) << r->body;
    const Json answer = Body(r);
    ASSERT_EQ(answer["warnings"].size(), 1u) << r->body;
    EXPECT_EQ(answer["warnings"][0], "'" + value +
                                         "' is not a filter the engine knows (@text, @word, "
                                         "@excel, @html, @pdf, @epub): files ending "
                                         "in .md will be left without a filter");
    EXPECT_NE(Settings().find("md=" + value), std::string::npos);
  }
  auto r = Post("/api/settings", {{"section", "ExtensionMap"}, {"key", "md"}, {"value", "@Text"}});
  EXPECT_EQ(r->status, 200);
  EXPECT_FALSE(Body(r).contains("warnings")) << r->body;
}

// The page can start a build and edit the settings while it runs: what the
// run reads stays as it was until the run has ended; the rest may change.
TEST_F(ServeTest, SettingsTheRunningBuildReadsAreRefusedUntilItEnds) {
  WriteNumberedDocuments(20, "filler");
  GateKeeper gate(platform::NativePath(env_.Path("build.gate")));
  ASSERT_TRUE(gate.made());
  StopServer();
  StartServer(cli::BuildGate(gate.path()));
  ASSERT_EQ(Post("/api/index/start", Json::object())->status, 202);
  ASSERT_TRUE(gate.WaitUntilHeld());

  const std::string before = Settings();
  const std::vector<Json> steering = {
      {{"section", "index"}, {"key", "drives"}, {"value", "Z"}},
      {{"section", "INDEX"}, {"key", "catalog"}, {"value", "c:\\elsewhere"}},
      {{"section", "ExtensionMap"}, {"key", "txt"}, {"value", ""}},
      {{"section", "ExtensionMap"}, {"key", "md"}, {"value", "@text"}},
      {{"section", "WordPos"}, {"key", "grow"}, {"value", "2"}},
      {{"section", "debug"}, {"key", "inputlog"}, {"value", "x.log"}},
      {{"section", "excel"}, {"key", "MaxCells"}, {"value", "10"}},
  };
  for (const Json& body : steering) {
    auto r = Post("/api/settings", body);
    EXPECT_EQ(r->status, 409) << body;
    EXPECT_NE(Body(r)["error"].get<std::string>().find(
                  "is read by the build that is running; change it when the build has finished"),
              std::string::npos)
        << r->body;
  }
  EXPECT_EQ(Settings(), before);
  auto r = Post("/api/settings", {{"section", "output"}, {"key", "HitsPerPage"}, {"value", "7"}});
  EXPECT_EQ(r->status, 200) << r->body;

  gate.Release();
  server_->WaitForBuild();
  EXPECT_EQ(Body(Get("/api/index/status"))["message"]["caption"], "Indexing Finished");
  r = Post("/api/settings", {{"section", "index"}, {"key", "drives"}, {"value", "Z"}});
  EXPECT_EQ(r->status, 200) << r->body;
}

TEST_F(ServeTest, WithoutTheTokenNothingIsWrittenStartedOrOpened) {
  const std::string before = Settings();
  const std::string catalogBefore = env_.ReadFile("catalog/FileMap.bin");
  for (const std::string& token : {std::string(), std::string(64, 'b'), kToken.substr(1)}) {
    EXPECT_EQ(
        Post("/api/settings", {{"section", "index"}, {"key", "drives"}, {"value", "Z"}}, token)
            ->status,
        403);
    EXPECT_EQ(Post("/api/settings", {{"section", "index"}, {"key", ""}}, token)->status, 403);
    EXPECT_EQ(Post("/api/open", {{"path", "R:/a.txt"}}, token)->status, 403);
    EXPECT_EQ(Post("/api/index/start", Json::object(), token)->status, 403);
    EXPECT_EQ(Post("/api/index/abort", Json::object(), token)->status, 403);
    EXPECT_EQ(Get("/document?path=R:%5Ca.txt&token=" + token)->status, 403);
  }
  server_->WaitForBuild();
  EXPECT_EQ(Settings(), before);
  EXPECT_TRUE(opener_.opened.empty());
  EXPECT_EQ(Body(Get("/api/index/status"))["state"], "idle");
  EXPECT_EQ(env_.ReadFile("catalog/FileMap.bin"), catalogBefore);
}

TEST_F(ServeTest, OnlyLoopbackHostsAndOurOwnOriginAreAnswered) {
  const std::string port = std::to_string(server_->port());
  for (const std::string& host : {std::string("evil.example:") + port, std::string("127.0.0.1:1"),
                                  std::string("127.0.0.1.evil.example:") + port}) {
    EXPECT_EQ(Get("/", {{"Host", host}})->status, 403) << host;
    EXPECT_EQ(Get("/api/search?q=apple", {{"Host", host}})->status, 403) << host;
  }
  EXPECT_EQ(Get("/", {{"Host", "localhost:" + port}})->status, 200);

  const std::string before = Settings();
  const Json write = {{"section", "index"}, {"key", "drives"}, {"value", "Z"}};
  EXPECT_EQ(Post("/api/settings", write, kToken, {{"Origin", "http://evil.example"}})->status, 403);
  EXPECT_EQ(Post("/api/settings", write, kToken, {{"Origin", "null"}})->status, 403);
  EXPECT_EQ(Post("/api/open", {{"path", "R:/a.txt"}}, kToken, {{"Origin", "http://evil.example"}})
                ->status,
            403);
  EXPECT_EQ(Settings(), before);
  EXPECT_TRUE(opener_.opened.empty());
  EXPECT_EQ(Post("/api/settings", write, kToken, {{"Origin", "http://" + HostHeader()}})->status,
            200);
  EXPECT_NE(Settings().find("drives=Z"), std::string::npos);
}

TEST_F(ServeTest, OnlyCatalogDocumentsAreOpenedOrShown) {
  auto r = Post("/api/open", {{"path", "R:/sub/c.txt"}});
  EXPECT_EQ(r->status, 200) << r->body;
  ASSERT_EQ(opener_.opened.size(), 1u);
  EXPECT_EQ(opener_.opened[0], platform::NativePath("R:\\sub\\c.txt"));

  env_.WriteFile("docs/new.txt", "apple");  // on the drive, but not in the catalog
  for (const char* path : {"R:/new.txt", "R:/sub/../a.txt", "c:/QuorVan.ini", "/etc/passwd", ""}) {
    EXPECT_NE(Post("/api/open", {{"path", path}})->status, 200) << path;
  }
  EXPECT_EQ(Post("/api/open", {{"path", 7}})->status, 400);
  env_.Remove("docs/a.txt");  // in the catalog, gone from the disk
  r = Post("/api/open", {{"path", "R:/a.txt"}});
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(Body(r)["error"], "The specified file was not found.");
  EXPECT_EQ(opener_.opened.size(), 1u);

  r = Get("/document?path=R:%5Cb.txt&token=" + kToken);
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "apple apple caf\xE9");
  EXPECT_EQ(r->get_header_value("Content-Security-Policy").rfind("sandbox", 0), 0u);
  EXPECT_EQ(Get("/document?path=R:%5Cnew.txt&token=" + kToken)->status, 404);
}

// Names reach the page as the tool shows them: a file name as the file system
// spells it (UTF-8) beside an excerpt in Windows-1252, both in UTF-8; and the
// name the page shows finds its document to show or open.
TEST_F(ServeTest, AccentedNamesAndExcerptsReachThePageInUtf8AndFindTheirDocument) {
  WriteDocument("caf\xC3\xA9.txt", "pomme Z\xFCrich");
  ASSERT_EQ(Quorvan({"index"}).code, 0);
  const Json answer = Json::parse(Search("q=pomme"));
  ASSERT_TRUE(answer["ok"].get<bool>()) << answer;
  const std::string page = answer["page"];
  EXPECT_NE(page.find(">R:\\caf\xC3\xA9.txt</a>"), std::string::npos) << page;
  EXPECT_NE(page.find("EditDocument('R:/caf\xC3\xA9.txt')"), std::string::npos) << page;
  EXPECT_NE(page.find("pomme Z\xC3\xBCrich"), std::string::npos) << page;
  EXPECT_EQ(page.find("\xC3\x83"), std::string::npos) << page;  // no UTF-8 read as 1252

  auto r = Post("/api/open", {{"path", "R:/caf\xC3\xA9.txt"}});
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Body(r)["opened"], "R:\\caf\xC3\xA9.txt");
  ASSERT_EQ(opener_.opened.size(), 1u);
  EXPECT_EQ(opener_.opened[0], platform::NativePath("R:\\caf\xC3\xA9.txt"));
  r = Get("/document?path=R:%5Ccaf%C3%A9.txt&token=" + kToken);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->body, "pomme Z\xFCrich");
  // A name that is no document of the catalog is quoted in UTF-8.
  r = Get("/document?path=R:%5Cnothing%C3%A9.txt&token=" + kToken);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(Body(r)["error"], "'R:\\nothing\xC3\xA9.txt' is not a document of the catalog");
}

// A text filter that takes every document and gives no text: the run
// registers each file whatever its bytes.
class EmptyFilter : public DocumentFilter {
 public:
  std::int32_t Open(const char*, std::uint32_t, std::uint32_t) override { return 0; }
  void Close() override {}
  std::int32_t Read(char*, std::int32_t) override { return 0; }
};

// A text document is served with the charset its bytes tell: a byte-order
// mark, else UTF-8 when it all decodes, else Windows-1252; other types are
// handed out to be saved, as before.
TEST_F(ServeTest, DocumentsAreServedWithTheCharsetTheirBytesTell) {
  const struct {
    const char* name;
    std::string bytes;
    std::string type;
  } cases[] = {
      {"u8.txt", "caf\xC3\xA9", "text/plain; charset=utf-8"},
      {"ascii.txt", "plain", "text/plain; charset=utf-8"},
      {"mark.txt",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9",
       "text/plain; charset=utf-8"},
      {"le.txt",
       std::string("\xFF\xFE"
                   "c\0\xE9\0",
                   6),
       "text/plain; charset=utf-16"},
      {"be.txt", std::string("\xFE\xFF\0c\0\xE9", 6), "text/plain; charset=utf-16"},
      {"ansi.txt", "caf\xE9", "text/plain; charset=windows-1252"},
      {"cut.txt", "caf\xC3", "text/plain; charset=windows-1252"},
      {"page.html", "<p>caf\xC3\xA9</p>", "text/html; charset=utf-8"},
      {"page.htm", "<p>caf\xE9</p>", "text/html; charset=windows-1252"},
      {"data.dat", "caf\xC3\xA9", "application/octet-stream"},
  };
  env_.SetSetting("ExtensionMap", "dat", "@text");
  for (const auto& c : cases) env_.WriteFile(std::string("docs/") + c.name, c.bytes);
  server_->SetBuildSetup([](EngineCore& core) {
    core.SetFilterFactory([](FilterKind, std::uintptr_t) -> std::unique_ptr<DocumentFilter> {
      return std::make_unique<EmptyFilter>();
    });
  });
  ASSERT_EQ(Post("/api/index/start", Json::object())->status, 202);
  server_->WaitForBuild();
  for (const auto& c : cases) {
    auto r = Get(std::string("/document?path=R:%5C") + c.name + "&token=" + kToken);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << c.name << " " << r->body;
    EXPECT_EQ(r->body, c.bytes) << c.name;
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.name;
    EXPECT_EQ(r->get_header_value("Content-Disposition"),
              c.type.rfind("text/", 0) == 0 ? "" : "attachment")
        << c.name;
  }
}

// The settings file holds Windows-1252: the page lists its names in UTF-8,
// writes what it is sent in Windows-1252, and refuses what the code page
// cannot hold without writing anything.
TEST_F(ServeTest, SettingsAreShownAndWrittenThroughTheFilesCodePage) {
  env_.SetSetting("Divisions", "T\xEBil", "50 100");  // by hand, in Windows-1252
  EXPECT_EQ(Body(Get("/api/divisions"))["divisions"], Json::array({"Head", "T\xC3\xABil"}));
  const Json settings = Body(Get("/api/settings"));
  Json listed;
  for (const Json& section : settings["sections"]) {
    if (section["name"] == "Divisions") listed = section["keys"];
  }
  EXPECT_EQ(listed, Json::parse(R"([{"key": "Head", "value": "0 20"},
                                    {"key": "T\u00ebil", "value": "50 100"}])"));
  int status = 0;
  Search("q=apple&where=T%C3%ABil", &status);
  EXPECT_EQ(status, 200);

  auto r =
      Post("/api/settings", {{"section", "Divisions"}, {"key", "T\xC3\xABil"}, {"value", "10 60"}});
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_NE(Settings().find("T\xEBil=10 60\r\n"), std::string::npos) << Settings();

  const std::string before = Settings();
  const Json refused[] = {
      {{"section", "Divisions"}, {"key", "Snow\xE2\x98\x83"}, {"value", "1 2"}},
      {{"section", "Divisions"}, {"key", "T\xC3\xABil"}, {"value", "\xF0\x9F\x98\x80"}},
  };
  for (const Json& write : refused) {
    r = Post("/api/settings", write);
    EXPECT_EQ(r->status, 400) << write;
    EXPECT_NE(Body(r)["error"].get<std::string>().find("which the settings file cannot hold"),
              std::string::npos)
        << r->body;
  }
  EXPECT_EQ(Settings(), before);
  Search("q=apple&where=%E2%98%83", &status);
  EXPECT_EQ(status, 400);
}

// A text filter that waits for the test before it lets a document through.
class GateFilter : public DocumentFilter {
 public:
  explicit GateFilter(std::shared_future<void> gate) : gate_(std::move(gate)) {}
  std::int32_t Open(const char*, std::uint32_t, std::uint32_t) override {
    gate_.wait();
    return 1;  // not readable: the document is skipped
  }
  void Close() override {}
  std::int32_t Read(char*, std::int32_t) override { return 0; }

 private:
  std::shared_future<void> gate_;
};

TEST_F(ServeTest, BuildRunsWithCountersAndSearchesWaitForIt) {
  std::promise<void> open;
  server_->SetBuildSetup([gate = open.get_future().share()](EngineCore& core) {
    core.SetFilterFactory(
        [gate](FilterKind kind, std::uintptr_t) -> std::unique_ptr<DocumentFilter> {
          if (kind == kFilterText) return std::make_unique<GateFilter>(gate);
          return nullptr;
        });
  });
  EXPECT_EQ(Post("/api/index/start", Json::object())->status, 202);
  // The run is held at its first document: it is running until the gate opens.
  Json status = Body(Get("/api/index/status"));
  EXPECT_EQ(status["state"], "running");
  EXPECT_EQ(Post("/api/index/start", Json::object())->status, 409);
  int code = 0;
  const Json during = Json::parse(Search("q=apple", &code));
  EXPECT_EQ(code, 503);
  EXPECT_EQ(during["error"],
            "The catalog is being built; search again when the build has finished.");
  EXPECT_EQ(Post("/api/open", {{"path", "R:/a.txt"}})->status, 503);
  EXPECT_EQ(Post("/api/index/abort", Json::object())->status, 200);
  open.set_value();
  server_->WaitForBuild();
  status = Body(Get("/api/index/status"));
  EXPECT_EQ(status["state"], "done");
  EXPECT_EQ(status["message"]["caption"], "Indexing");
  EXPECT_EQ(status["message"]["text"], "Indexing Aborted");
  EXPECT_EQ(Post("/api/index/abort", Json::object())->status, 409);

  server_->SetBuildSetup(nullptr);  // a full run with the standard filters
  EXPECT_EQ(Post("/api/index/start", Json::object())->status, 202);
  server_->WaitForBuild();
  status = Body(Get("/api/index/status"));
  EXPECT_EQ(status["found"], 3);
  EXPECT_EQ(status["indexed"], 3);
  EXPECT_EQ(status["message"]["caption"], "Indexing Finished");
  EXPECT_EQ(status["message"]["text"].get<std::string>().rfind("Processed 3 documents in ", 0), 0u)
      << status;
  EXPECT_EQ(Json::parse(Search("q=apple"))["found"], 3);
}

// A test's gate holds each run at its first count of indexed documents: the
// status shows that count while the run waits, searches are refused, and an
// Abort pressed meanwhile ends the run at its next document after the
// release, not before and not at the end.
TEST_F(ServeTest, ARunHeldAtTheGateShowsItsCountAndTakesAnAbortAfterTheRelease) {
  WriteNumberedDocuments(20, "filler");  // 23 documents: the first count, 10, is no final one
  GateKeeper gate(platform::NativePath(env_.Path("build.gate")));
  ASSERT_TRUE(gate.made());
  StopServer();
  StartServer(cli::BuildGate(gate.path()));
  for (const bool abort : {true, false}) {
    SCOPED_TRACE(abort ? "aborted while held" : "let go");
    ASSERT_EQ(Post("/api/index/start", Json::object())->status, 202);
    ASSERT_TRUE(gate.WaitUntilHeld());  // every run waits there, the second too
    Json status = Body(Get("/api/index/status"));
    EXPECT_EQ(status["state"], "running");
    EXPECT_EQ(status["indexed"], 10);
    int code = 0;
    Search("q=apple", &code);
    EXPECT_EQ(code, 503);
    if (abort) {
      EXPECT_EQ(Post("/api/index/abort", Json::object())->status, 200);
      status = Body(Get("/api/index/status"));
      EXPECT_EQ(status["state"], "running");  // the held run has not seen it yet
      EXPECT_EQ(status["aborting"], true);
    }
    gate.Release();
    ASSERT_TRUE(PollUntil([&] { return Body(Get("/api/index/status"))["state"] != "running"; }))
        << "the run waited again after its release";
    server_->WaitForBuild();
    status = Body(Get("/api/index/status"));
    if (abort) {
      EXPECT_EQ(status["message"]["text"], "Indexing Aborted");
      EXPECT_EQ(status["indexed"], 10);
      // As the page says: the documents indexed so far are the catalog now.
      EngineCore core;
      ASSERT_FALSE(result::Failed(core.Init(true)));
      EXPECT_EQ(Registered(core).size(), 10u);
    } else {
      EXPECT_EQ(status["message"]["caption"], "Indexing Finished");
      EXPECT_EQ(status["indexed"], 23);
    }
  }
}

// A raw client of the server: it sends what the test gives and reads
// nothing, so it holds its connection until the server ends it or the test
// closes it.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    connected_ = socket_ >= 0 &&
                 ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() {
    if (socket_ >= 0) ::close(socket_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Send(const std::string& bytes) {
    return connected_ && ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                             static_cast<ssize_t>(bytes.size());
  }
  // The server has ended the connection: its end or a reset has come. Takes
  // (and drops) what the server sent before, such as an error answer; looks
  // without waiting.
  bool EndedByServer() {
    char bytes[4096];
    for (;;) {
      const ssize_t got = ::recv(socket_, bytes, sizeof bytes, MSG_DONTWAIT);
      if (got > 0) continue;
      return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
  }

 private:
  int socket_;
  bool connected_ = false;
};

int CountEnded(const std::vector<std::unique_ptr<RawClient>>& clients) {
  int ended = 0;
  for (const auto& client : clients) ended += client->EndedByServer() ? 1 : 0;
  return ended;
}

// Clients that send part of a request line and then nothing hold their
// connections (the request time is made long here, so they hold them until
// the test closes them) while a normal search is answered: the server has
// more workers than one client may hold connections, and a client at its cap
// loses its oldest connection that has not sent a request. Stopping the
// server ends the held connections.
TEST_F(ServeTest, SlowClientsHoldingConnectionsDoNotStallASearch) {
  cli::serve::ServerLimits limits;
  limits.requestTime = std::chrono::hours(1);
  const int cap = static_cast<int>(limits.perClient);
  struct Case {
    int held;         // slow connections opened first
    int endedBefore;  // ended by the server once all of them are in
    int endedAfter;   // after the search was answered
  };
  // 8: the number of workers the library has by default. Beyond the cap
  // every connection ends an older one; once all are in, the search ends one
  // more.
  for (const Case& c : {Case{8, 0, 0}, Case{cap + 4, 4, 5}}) {
    SCOPED_TRACE("held connections: " + std::to_string(c.held));
    StopServer();
    StartServer({}, limits);
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < c.held; ++i) {
      slow.push_back(std::make_unique<RawClient>(server_->port()));
      ASSERT_TRUE(slow.back()->Send("GET /api/search?q=ap"));
    }
    if (c.endedBefore > 0) {
      ASSERT_TRUE(PollUntil([&] { return CountEnded(slow) == c.endedBefore; }))
          << CountEnded(slow) << " ended";
    }
    int status = 0;
    const std::string body = Search("q=apple", &status);
    EXPECT_EQ(status, 200) << body;
    EXPECT_EQ(Json::parse(body, nullptr, false)["found"], 3) << body;
    EXPECT_EQ(CountEnded(slow), c.endedAfter);

    auto stopped = std::async(std::launch::async, [this] { StopServer(); });
    const bool stoppedInTime = stopped.wait_for(kHangBound) == std::future_status::ready;
    if (!stoppedInTime) slow.clear();  // let it end, then fail
    stopped.get();
    ASSERT_TRUE(stoppedInTime) << "stopping waited for the held connections";
    EXPECT_EQ(CountEnded(slow), c.held);
    StartServer();  // for TearDown
  }
}

// A request that trickles in (a header line a byte at a time) loses its
// connection once the request time is over, although every byte came soon
// after the one before.
TEST_F(ServeTest, ARequestThatTricklesInIsEndedAfterTheRequestTime) {
  cli::serve::ServerLimits limits;
  limits.requestTime = std::chrono::milliseconds(200);
  StopServer();
  StartServer({}, limits);
  RawClient slow(server_->port());
  ASSERT_TRUE(slow.Send("GET / HTTP/1.1\r\nHost: " + HostHeader() + "\r\n"));
  const std::string line = "X-Slow: a\r\n";
  std::size_t sent = 0;
  EXPECT_TRUE(PollUntil([&] {
    // A send after the server's end may fail: the end is what is looked for.
    slow.Send(line.substr(sent++ % line.size(), 1));
    return slow.EndedByServer();
  }));
  EXPECT_TRUE(Get("/"));  // the server serves on
}

// A shell script put first on PATH as xdg-open while it lives.
class FakeXdgOpen {
 public:
  FakeXdgOpen(TestEnv& env, const std::string& script) {
    env.MakeFolder("bin");
    // The drive's own name holds a ':', which PATH would split at.
    folder_ = std::filesystem::canonical(platform::NativePath(env.Path("bin"))).string();
    env.WriteFile("bin/xdg-open", "#!/bin/sh\n" + script);
    made_ = ::chmod((folder_ + "/xdg-open").c_str(), 0755) == 0;
    const char* oldPath = std::getenv("PATH");
    savedPath_ = oldPath != nullptr ? oldPath : "";
    ::setenv("PATH", (folder_ + ":" + savedPath_).c_str(), 1);
  }
  ~FakeXdgOpen() { ::setenv("PATH", savedPath_.c_str(), 1); }
  FakeXdgOpen(const FakeXdgOpen&) = delete;
  FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

  bool made() const { return made_; }

 private:
  std::string folder_;
  std::string savedPath_;
  bool made_ = false;
};

// xdg-open gets the path as one argument, never read by a shell, and runs in
// a session of its own.
TEST(XdgOpenerTest, ThePathIsOneArgumentAndNoShellReadsIt) {
  TestEnv env;
  // The record is written beside the script, whole or not at all.
  FakeXdgOpen fake(env,
                   "record=\"$(dirname \"$0\")/opened.txt\"\n"
                   "printf '%s|%s|' \"$#\" \"$1\" > \"$record.part\"\n"
                   "ps -o sid= -p $$ | tr -d ' \\n' >> \"$record.part\"\n"
                   "mv \"$record.part\" \"$record\"\n");
  ASSERT_TRUE(fake.made());
  const std::string path = "/tmp/a b;$(touch pwned)'\"`x`.txt";
  cli::serve::XdgOpener opener;
  const Status opened = opener.Open(path);
  ASSERT_TRUE(opened.ok()) << opened.message();
  // The script runs apart from this process and leaves its record whole.
  ASSERT_TRUE(PollUntil([&] { return env.Exists("bin/opened.txt"); })) << "xdg-open never ran";
  const std::string got = env.ReadFile("bin/opened.txt");
  EXPECT_EQ(got.rfind("1|" + path + "|", 0), 0u) << got;
  EXPECT_NE(got.substr(got.rfind('|') + 1), std::to_string(::getsid(0))) << got;
}

// A launcher that fails (xdg-open without a desktop ends with 3) is reported
// with the reason; one that succeeds, or is still running when the wait is
// over (it runs the application itself), counts as opened.
TEST(XdgOpenerTest, AFailedLauncherIsReportedWithItsReason) {
  struct Case {
    std::string script;
    std::string error;  // empty: opened
  };
  const std::vector<Case> cases = {
      {"exit 0", ""},
      {"echo 'xdg-open: no method available' >&2; exit 3",
       "xdg-open could not open the document: no program to open it with was found; is there a "
       "desktop session? (exit code 3)"},
      {"exit 2", "xdg-open could not open the document: the file was not found (exit code 2)"},
      {"exit 4",
       "xdg-open could not open the document: the program that opens it failed (exit code 4)"},
      {"exit 9", "xdg-open could not open the document: it ended with exit code 9"},
      {"kill -KILL $$", "xdg-open could not open the document: it was ended by signal 9"},
  };
  for (const Case& c : cases) {
    TestEnv env;
    FakeXdgOpen fake(env, c.script + "\n");
    ASSERT_TRUE(fake.made());
    // A wait far beyond any launcher's time: the test sees every end.
    cli::serve::XdgOpener opener(std::chrono::duration_cast<std::chrono::milliseconds>(kHangBound));
    const Status opened = opener.Open("/tmp/some file.txt");
    EXPECT_EQ(opened.ok(), c.error.empty()) << c.script;
    EXPECT_EQ(opened.message(), c.error) << c.script;
  }

  // Held in a read of a pipe that only the test writes, it is still running
  // when a wait of 0 is over, whatever the machine's speed.
  TestEnv env;
  FakeXdgOpen fake(env, "read line < \"$0.go\"\nexit 3\n");
  ASSERT_TRUE(fake.made());
  const std::string gate = platform::NativePath(env.Path("bin/xdg-open.go"));
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  cli::serve::XdgOpener opener(std::chrono::milliseconds(0));
  const Status opened = opener.Open("/tmp/some file.txt");
  EXPECT_TRUE(opened.ok()) << opened.message();
  // Opening the pipe waits for the script's read; the line lets it end.
  const int release = ::open(gate.c_str(), O_WRONLY);
  ASSERT_GE(release, 0);
  EXPECT_EQ(::write(release, "go\n", 3), 3);
  ::close(release);
}

TEST(ServeGuardTest, TokensAreRandomAndComparedWhole) {
  cli::serve::RequestGuard a(8765), b(8765);
  EXPECT_EQ(a.token().size(), 64u);
  EXPECT_NE(a.token(), b.token());
  EXPECT_TRUE(a.TokenMatches(a.token()));
  EXPECT_FALSE(a.TokenMatches(b.token()));
  EXPECT_FALSE(a.TokenMatches(""));
  EXPECT_FALSE(a.TokenMatches(a.token() + "0"));
  EXPECT_TRUE(a.OriginAllowed("http://localhost:8765"));
  EXPECT_FALSE(a.OriginAllowed("https://127.0.0.1:8765"));
  EXPECT_FALSE(a.HostAllowed("127.0.0.1"));  // the port belongs to the address
}

TEST(ServeCommandTest, OnlyTheLoopbackAddressIsServed) {
  for (const char* address : {"0.0.0.0", "192.168.1.5", "::", "example.org"}) {
    const Outcome got = Quorvan({"serve", "--bind", address, "--port", "0"});
    EXPECT_EQ(got.code, cli::kExitUsage) << address;
    EXPECT_TRUE(Contains(got.err, "is not the loopback address")) << got.err;
  }
  EXPECT_EQ(Quorvan({"serve", "--port", "70000"}).code, cli::kExitUsage);
}

TEST(ServeCommandTest, APortInUseIsReported) {
  RecordingOpener opener;
  SearchServer first(opener), second(opener);
  const Status firstBound = first.Bind(0);
  ASSERT_TRUE(firstBound.ok()) << firstBound.message();
  const Status secondBound = second.Bind(first.port());
  EXPECT_FALSE(secondBound.ok());
  EXPECT_EQ(secondBound.message(), "cannot listen on 127.0.0.1:" + std::to_string(first.port()) +
                                       " (is the port in use? choose another with --port)");
}

}  // namespace
}  // namespace quorvan::test

#endif  // QUORVAN_HAVE_SERVE
