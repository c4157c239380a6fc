/*
 * Runs quorvan in-process through Quorvan() in a RunIndexFixture scratch environment, checking
 * config, argument errors, help, drive mapping, indexing and search output as plain text, terminal
 * highlighting, JSON and HTML, together with each exit code. CliSearchTest indexes four small
 * documents before each of its tests. The sample-format tests copy files from the
 * QUORVAN_SAMPLE_LETTERS and QUORVAN_SAMPLE_SHEETS folders and map their extensions to a filter
 * before indexing. Built with QUORVAN_WORKBOOK_SERVER, a registered workbook server records its
 * calls in a journal that the test compares. Built with QUORVAN_TOOL, the real program is also run
 * as its own process through the shell.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CliRun.h"
#include "RunIndexFixture.h"
#ifdef QUORVAN_WORKBOOK_SERVER
#include "wine/RegisteredWorkbookServer.h"
#endif
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"

namespace quorvan::test {
namespace {

using CliTest = RunIndexFixture;

// get matches section and key names without regard to case, so OUTPUT/hitsperpage finds
// output/HitsPerPage, while keys lists names in the order and spelling they were written.
TEST_F(CliTest, ConfigReadsWritesListsAndDeletes) {
  EXPECT_EQ(Quorvan({"config", "set", "output", "HitsPerPage", "25"}).code, 0);
  EXPECT_EQ(Quorvan({"config", "set", "output", "HitPages", "3"}).code, 0);
  Outcome got = Quorvan({"config", "get", "OUTPUT", "hitsperpage"});
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.out, "25\n");
  // Reading the settings file directly shows that set reaches the file on disk.
  EXPECT_EQ(SettingsFile::ReadString(env_.settingsPath(), "output", "HitPages", "", 20), "3");
  EXPECT_EQ(Quorvan({"config", "keys", "output"}).out, "HitsPerPage\nHitPages\n");

  // An empty value deletes the key, so the get that follows fails with kExitNo and names both the
  // key and its section.
  EXPECT_EQ(Quorvan({"config", "set", "output", "HitPages", ""}).code, 0);  // empty deletes
  EXPECT_EQ(Quorvan({"config", "keys", "output"}).out, "HitsPerPage\n");
  got = Quorvan({"config", "get", "output", "HitPages"});
  EXPECT_EQ(got.code, cli::kExitNo);
  EXPECT_TRUE(Contains(got.err, "no key 'HitPages' in section [output]")) << got.err;

  EXPECT_EQ(Quorvan({"config", "unset", "output", "HitsPerPage"}).code, 0);
  EXPECT_EQ(Quorvan({"config", "keys", "output"}).out, "");
  EXPECT_EQ(Quorvan({"config", "set", "a", "k", "v"}).code, 0);
  // unset given only a section removes the section together with all its keys.
  EXPECT_EQ(Quorvan({"config", "unset", "a"}).code, 0);  // the whole section
  EXPECT_EQ(Quorvan({"config", "keys", "a"}).out, "");
}

// Each entry is a malformed command line: a missing or unknown command, missing or extra operands,
// a section name holding ']', a value holding a newline, an option value out of range or not a
// number, or options that clash.
TEST_F(CliTest, BadArgumentsGetOneLineAndExit64) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"config"},
      {"config", "get", "index"},
      {"config", "set", "index", "drives"},
      {"config", "set", "index", "a=b", "c"},
      {"config", "set", "sec]tion", "a", "c"},
      {"config", "set", "index", "a", "two\nlines"},
      {"drive", "x"},
      {"drive", "7", "/tmp"},
      {"search"},
      {"search", "--newer", "1", "--older", "2", "apple"},
      {"search", "--apart", "apple"},
      {"search", "--page", "0", "apple"},
      {"search", "--page", "x", "apple"},
      {"search", "--newer", "-3", "apple"},
      {"search", "--distance", "-1", "apple"},
      {"search", "--html", "--json", "apple"},
      {"index", "extra"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    const Outcome got = Quorvan(args);
    EXPECT_EQ(got.code, cli::kExitUsage);
    EXPECT_EQ(got.out, "");
    ASSERT_FALSE(got.err.empty());
    // The first newline is the last character only when stderr is exactly one line.
    EXPECT_EQ(got.err.find('\n'), got.err.size() - 1) << got.err;  // one line
    EXPECT_LT(got.err.size(), 120u) << got.err;                    // and a short one
  }
}

// Every command, and config set too, answers --help with a usage text and exit code 0.
TEST_F(CliTest, HelpOnEveryCommand) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"drive", "--help"},
                                               {"config", "--help"},
                                               {"config", "set", "--help"},
                                               {"index", "--help"},
                                               {"search", "--help"},
                                               {"check", "--help"}}) {
    const Outcome got = Quorvan(args);
    EXPECT_EQ(got.code, 0);
    EXPECT_TRUE(Contains(got.out, "Usage")) << got.out;
  }
  EXPECT_TRUE(Contains(Quorvan({"search", "--help"}).out, "--distance"));
  EXPECT_TRUE(Contains(Quorvan({"--help"}).out, "check"));
}

// On Windows, mapping a drive letter is refused with kExitFailed. Elsewhere "S:" maps a folder,
// the list shows it as "s:" next to the fixture's r: mapping, and a folder that does not exist is
// refused.
TEST_F(CliTest, DriveListsAndMaps) {
#ifdef _WIN32
  const Outcome got = Quorvan({"drive", "s", env_.Path("docs")});
  EXPECT_EQ(got.code, cli::kExitFailed);
  EXPECT_TRUE(Contains(got.err, "quorvan: drive s: ")) << got.err;
#else
  env_.MakeFolder("other");
  const std::string folder = platform::NativePath(env_.Path("other"));
  EXPECT_EQ(Quorvan({"drive", "S:", folder}).code, 0);
  const Outcome list = Quorvan({"drive"});
  EXPECT_EQ(list.code, 0);
  EXPECT_TRUE(Contains(list.out, "s: " + folder + "\n")) << list.out;
  EXPECT_TRUE(Contains(list.out, "r: ")) << list.out;
  const Outcome missing = Quorvan({"drive", "t", folder + "/not-there"});
  EXPECT_EQ(missing.code, cli::kExitFailed);
  EXPECT_TRUE(Contains(missing.err, "quorvan: drive t: ")) << missing.err;
#endif
}

TEST_F(CliTest, IndexRunsTheGeneratorFlow) {
  WriteDocument("a.txt", "apple pear");
  WriteDocument("sub/b.htm", "<p>apple</p>");
  WriteDocument("c.txt", "pear");
  const Outcome got = Quorvan({"index"});
  EXPECT_EQ(got.code, 0) << got.err;
  EXPECT_TRUE(Contains(got.out,
                       "Documents Found 3\nDocuments Indexed 3\n"
                       "Indexing Finished: Processed 3 documents in "))
      << got.out;
  EXPECT_EQ(got.err, "");
}

// All four letters carry the same words, so each query must find all four, which shows that each
// format's filter passes its text into the catalog.
TEST_F(CliTest, SearchFindsTheWordsOfEveryWordProcessorFormat) {
  const std::vector<std::string> letters = {"harbour-letter.rtf", "harbour-letter.docx",
                                            "harbour-letter.odt", "harbour-letter.doc"};
  for (const std::string& name : letters) {
    std::ifstream in(std::string(QUORVAN_SAMPLE_LETTERS) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ASSERT_FALSE(bytes.str().empty()) << name;
    WriteDocument("letters/" + name, bytes.str());
  }
  // The extensions are mapped to @word before the index run; otherwise these formats would not be
  // read through that filter.
  for (const char* extension : {"rtf", "doc", "docx", "odt"}) {
    env_.SetSetting("ExtensionMap", extension, "@word");
  }
  const Outcome indexed = Quorvan({"index"});
  ASSERT_EQ(indexed.code, 0) << indexed.err;
  EXPECT_TRUE(Contains(indexed.out, "Documents Found 4\nDocuments Indexed 4\n")) << indexed.out;

  for (const std::vector<std::string>& query :
       {std::vector<std::string>{"search", "brindlemoor"},
        std::vector<std::string>{"search", "--distance", "1", "saltmeadow", "tarpaulins"},
        std::vector<std::string>{"search", "lindqvist", "ropewalk", "depot"}}) {
    const Outcome got = Quorvan(query);
    EXPECT_EQ(got.code, 0) << got.err;
    EXPECT_TRUE(Contains(got.out, "4 documents found")) << got.out;
    for (const std::string& name : letters) {
      EXPECT_TRUE(Contains(got.out, DrivePath("letters/" + name))) << name << " in\n" << got.out;
    }
  }
}

// The two workbooks hold the same sheets, and each query must find both, including a number that
// comes from a formula and one stored as a value.
TEST_F(CliTest, SearchFindsTheWordsAndNumbersOfBothSampleWorkbooks) {
  const std::vector<std::string> books = {"inventory.xlsx", "inventory.ods"};
  for (const std::string& name : books) {
    std::ifstream in(std::string(QUORVAN_SAMPLE_SHEETS) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ASSERT_FALSE(bytes.str().empty()) << name;
    WriteDocument("sheets/" + name, bytes.str());
  }
  env_.SetSetting("ExtensionMap", "xlsx", "@excel");
  env_.SetSetting("ExtensionMap", "ods", "@excel");
  // inputlog names a log file for filter failures. A run with no failure must not create it.
  env_.SetSetting("debug", "inputlog", env_.Path("input.log").c_str());
#ifdef QUORVAN_WORKBOOK_SERVER
  // Here the filter drives whatever "Excel.Application" resolves to: for
  // this run the stand-in application over the workbook kit, reached by
  // ProgID through COM and walked through real VARIANTs.
  RegisteredWorkbookServer server(env_.Path("journal.txt"));
  ASSERT_TRUE(server.registered());
#endif
  const Outcome indexed = Quorvan({"index"});
  ASSERT_EQ(indexed.code, 0) << indexed.err;
  EXPECT_TRUE(Contains(indexed.out, "Documents Found 2\nDocuments Indexed 2\n")) << indexed.out;
  EXPECT_FALSE(env_.Exists("input.log")) << env_.ReadFile("input.log");
#ifdef QUORVAN_WORKBOOK_SERVER
  // Started once for the run, each workbook opened and closed, and quit
  // once, after the last workbook.
  const std::string journal = env_.Exists("journal.txt") ? env_.ReadFile("journal.txt") : "";
  // The journal expects one start, an open and a close for each workbook, and one quit. The two
  // files may be walked in either order.
  const auto walked = [](const std::string& first, const std::string& second) {
    return "start\nopen " + first + "\nclose\nopen " + second + "\nclose\nquit\n";
  };
  const std::string xlsx = DrivePath("sheets/inventory.xlsx"),
                    ods = DrivePath("sheets/inventory.ods");
  EXPECT_TRUE(journal == walked(xlsx, ods) || journal == walked(ods, xlsx)) << journal;
#endif

  // Text of both sheets, a formula's result (19) and a stored number.
  for (const std::vector<std::string>& query :
       {std::vector<std::string>{"search", "medlar", "thistlecombe"},
        std::vector<std::string>{"search", "--distance", "1", "wendeline", "farrowgate"},
        std::vector<std::string>{"search", "total", "19", "4711"}}) {
    const Outcome got = Quorvan(query);
    EXPECT_EQ(got.code, 0) << got.err;
    EXPECT_TRUE(Contains(got.out, "2 documents found")) << got.out;
    for (const std::string& name : books) {
      EXPECT_TRUE(Contains(got.out, DrivePath("sheets/" + name))) << name << " in\n" << got.out;
    }
  }

#ifdef QUORVAN_WORKBOOK_SERVER
  // With no "Excel.Application" registered every workbook is logged and
  // indexed without words, and the stand-in is not reached. (The searches
  // above reached it: each reads its hits' snippets through the filter.)
  const std::string searched = env_.ReadFile("journal.txt");
  // After the server is unregistered, indexing still counts both workbooks but logs a CRLF-ended
  // failure line for each. A search for a sheet word then finds no such word, and the journal must
  // stay as it was after the searches.
  ASSERT_TRUE(server.Unregister());
  const Outcome again = Quorvan({"index"});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_TRUE(Contains(again.out, "Documents Found 2\nDocuments Indexed 2\n")) << again.out;
  const std::string log = env_.Exists("input.log") ? env_.ReadFile("input.log") : "";
  for (const std::string& name : books) {
    EXPECT_TRUE(Contains(
        log, "Excelfilter: Unable to start Excel(" + DrivePath("sheets/" + name) + ")\r\n"))
        << log;
  }
  const Outcome none = Quorvan({"search", "medlar"});
  EXPECT_TRUE(Contains(none.err, "the word 'medlar' is not in the catalog")) << none.err;
  EXPECT_FALSE(Contains(none.out, DrivePath("sheets/"))) << none.out;
  EXPECT_EQ(env_.ReadFile("journal.txt"), searched);
#endif
}

// The interrupt flag is set before the run starts. Answering "y" aborts with kExitAborted, "n"
// lets all five documents finish, empty input counts as no, and --yes aborts without waiting for
// an answer.
TEST_F(CliTest, CtrlCAsksAndYesAborts) {
  WriteNumberedDocuments(5, "word");
  Outcome got = Quorvan({"index"}, "y\n", /*interrupt=*/true);
  EXPECT_EQ(got.code, cli::kExitAborted);
  EXPECT_TRUE(Contains(got.err, "Are you sure you want to abort the indexing? (y/N)")) << got.err;
  EXPECT_TRUE(Contains(got.out, "Indexing: Indexing Aborted\n")) << got.out;

  got = Quorvan({"index"}, "n\n", true);
  EXPECT_EQ(got.code, 0);
  EXPECT_TRUE(Contains(got.out, "Processed 5 documents")) << got.out;

  got = Quorvan({"index"}, "", true);  // no answer: no
  EXPECT_EQ(got.code, 0);

  got = Quorvan({"index", "--yes"}, "", true);
  EXPECT_EQ(got.code, cli::kExitAborted);
}

TEST_F(CliTest, IndexSaysWhenTheCatalogIsLocked) {
  WriteDocument("a.txt", "apple");
  ASSERT_EQ(Quorvan({"index"}).code, 0);
  // Init(true) opens the catalog for searching and holds it, so the index run that follows cannot
  // lock it.
  EngineCore searcher;
  ASSERT_EQ(searcher.Init(true), result::Ok);
  const Outcome got = Quorvan({"index"});
  EXPECT_EQ(got.code, cli::kExitNoCatalog);
  // rfind(…, 0) == 0 tests for a prefix: stderr must begin with the engine's init line, which is
  // followed by the tool's own line.
  EXPECT_EQ(got.err.rfind("Error during init: Unable to lock database \n", 0), 0u) << got.err;
  EXPECT_TRUE(Contains(got.err, "quorvan: index: another program holds the catalog in "))
      << got.err;
}

// a.txt has apple twice among its three words, b.txt has apple once among two, c.txt has no apple,
// and d.txt holds the Windows-1252 byte E9 in "café".
class CliSearchTest : public RunIndexFixture {
 protected:
  void SetUp() override {
    RunIndexFixture::SetUp();
    WriteDocument("a.txt", "apple pear apple");
    WriteDocument("b.txt", "apple banana");
    WriteDocument("c.txt", "pear only");
    WriteDocument("d.txt", "caf\xE9 menu");
    ASSERT_EQ(Quorvan({"index"}).code, 0);
  }
};

TEST_F(CliSearchTest, TextListsHitsInRankOrder) {
  const Outcome got = Quorvan({"search", "apple"});
  EXPECT_EQ(got.code, 0) << got.err;
  // Density is the query word's count over the word count: 2/3 is 0.6667 for a.txt and 1/2 is
  // 0.5000 for b.txt. Each hit prints its rank line, then the excerpt, the counts and the snippet,
  // each indented.
  EXPECT_EQ(got.out.substr(0, got.out.rfind("2 documents found")),
            "rank  density  words  path\n"
            "1  0.6667  3  " +
                DrivePath("a.txt") +
                "\n    apple pear apple \n    apple(2) \n    apple pear apple\n" +
                "2  0.5000  2  " + DrivePath("b.txt") +
                "\n    apple banana \n    apple(1) \n    apple banana\n");

  // A word with a leading minus excludes the documents that contain it, which removes a.txt.
  const Outcome excluded = Quorvan({"search", "apple", "-pear"});
  EXPECT_EQ(excluded.code, 0);
  EXPECT_TRUE(Contains(excluded.out, DrivePath("b.txt")));
  EXPECT_FALSE(Contains(excluded.out, DrivePath("a.txt")));

  // Documents just written match --newer 1, and none of them match --older 1.
  const Outcome none = Quorvan({"search", "--older", "1", "apple"});
  EXPECT_EQ(none.code, 0);
  EXPECT_TRUE(Contains(none.out, "0 documents found")) << none.out;
  EXPECT_TRUE(Contains(Quorvan({"search", "--newer", "1", "apple"}).out, "2 documents found"));

  // Together within 2 words only in a.txt; apart (never within 2) nowhere.
  EXPECT_TRUE(
      Contains(Quorvan({"search", "--distance", "2", "apple", "pear"}).out, "1 documents found"));
  EXPECT_TRUE(Contains(Quorvan({"search", "--distance", "3", "--apart", "apple", "pear"}).out,
                       "0 documents found"));
}

// The snippet is the same line in every form; only its highlighting changes with io.terminal and
// the output format.
TEST_F(CliSearchTest, SnippetsAreHighlightedOnlyOnATerminalAndCanBeLeftOut) {
  // Not a terminal: the line as it is.
  const Outcome plain = Quorvan({"search", "pear"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_TRUE(Contains(plain.out, "pear(1) \n    apple pear apple\n")) << plain.out;
  EXPECT_TRUE(Contains(plain.out, "pear(1) \n    pear only\n")) << plain.out;
  EXPECT_FALSE(Contains(plain.out, "\x1b")) << plain.out;

  // A terminal: the words in bold reverse video.
  std::ostringstream out, err;
  std::istringstream in;
  cli::CliIo io{out, err, in};
  // Setting io.terminal directly stands in for a terminal on stdout, which switches on the ANSI
  // bold reverse-video marks around each hit word.
  io.terminal = true;
  ASSERT_EQ(cli::RunQuorvan({"search", "pear"}, io), 0) << err.str();
  EXPECT_TRUE(Contains(out.str(), "    apple \x1b[1;7mpear\x1b[0m apple\n")) << out.str();
  EXPECT_TRUE(Contains(out.str(), "    \x1b[1;7mpear\x1b[0m only\n")) << out.str();

  // Left out: each hit is its three lines again.
  const Outcome none = Quorvan({"search", "--no-snippets", "pear"});
  EXPECT_EQ(none.code, 0);
  EXPECT_FALSE(Contains(none.out, "    apple pear apple\n")) << none.out;
  EXPECT_FALSE(Contains(none.out, "    pear only\n")) << none.out;

  // JSON: the text and the words' byte offsets in it.
  const Outcome json = Quorvan({"search", "--json", "pear"});
  const nlohmann::json object = nlohmann::json::parse(json.out);
  for (const auto& hit : object["hits"]) {
    if (hit["path"] != DrivePath("a.txt")) continue;
    EXPECT_EQ(hit["snippet"], "apple pear apple");
    // The marks are byte offsets with an exclusive end: "pear" starts at byte 6 of "apple pear
    // apple" and ends before byte 10.
    EXPECT_EQ(hit["marks"], nlohmann::json::parse("[[6, 10]]"));
    EXPECT_EQ(hit["snippetKind"], "found");
  }
  const Outcome jsonNone = Quorvan({"search", "--json", "--no-snippets", "pear"});
  EXPECT_FALSE(Contains(jsonNone.out, "\"snippet\"")) << jsonNone.out;
}

// One word missing from the catalog fails the whole search with kExitNo, even though apple is
// found.
TEST_F(CliSearchTest, UnknownWordsAndFailuresHaveTheirExitCodes) {
  Outcome got = Quorvan({"search", "apple", "kiwi"});
  EXPECT_EQ(got.code, cli::kExitNo);
  EXPECT_EQ(got.err, "quorvan: search: the word 'kiwi' is not in the catalog\n");
  got = Quorvan({"search", "--", "-apple"});
  EXPECT_EQ(got.code, cli::kExitNo);

  EngineCore builder;  // a catalog being built cannot be searched
  // Init(false) holds the catalog open for building, so the search that follows cannot open it.
  ASSERT_EQ(builder.Init(false), result::Ok);
  got = Quorvan({"search", "apple"});
  EXPECT_EQ(got.code, cli::kExitNoCatalog);
  EXPECT_TRUE(Contains(got.err, "0xEBBB0008")) << got.err;
}

// The whole stderr line and exit code of each way a search ends short of its
// hits that scripts meet, and the engine codes --json carries with it.
TEST_F(CliSearchTest, EachFailureHasItsLineAndCode) {
  // Head and Tail are defined so that the --where error can list the divisions that do exist.
  env_.SetSetting("Divisions", "Head", "0 20");
  env_.SetSetting("Divisions", "Tail", "80 100");
  // builder lives outside the loop so its hold lasts to the end of the test. It is started only
  // before the last case, so the earlier cases still find a catalog they can open.
  EngineCore builder;  // held for the last cases
  const struct {
    std::vector<std::string> args;
    int code;
    std::string line;
    Result result;
  } cases[] = {
      {{"search", "--where", "Body", "apple"},
       cli::kExitUsage,
       "--where: no division 'Body' in the Divisions section; defined: Head Tail",
       result::Ok},
      {{"search", "--", "-apple"},
       cli::kExitNo,
       "the query has no required word that is in the catalog",
       result::NoSearchWord},
      {{"search", "apple"},
       cli::kExitNoCatalog,
       "cannot open the catalog (0xEBBB0008): it is being built or cannot be read",
       result::CatalogUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.result == result::CatalogUnavailable) {
      ASSERT_EQ(builder.Init(false), result::Ok);
    }
    Outcome got = Quorvan(c.args);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.err, "quorvan: search: " + c.line + "\n");
    std::vector<std::string> json = c.args;
    // "--json" goes in right after "search", so the same query runs again as JSON, which must
    // carry the engine result, the same error line without its prefix, and the exit code.
    json.insert(json.begin() + 1, "--json");
    got = Quorvan(json);
    // With exceptions turned off, output that is not JSON parses to a discarded value, so the
    // is_object assertion prints that output instead of throwing.
    const nlohmann::json object = nlohmann::json::parse(got.out, nullptr, false);
    ASSERT_TRUE(object.is_object()) << got.out;
    EXPECT_EQ(object["result"], static_cast<std::int32_t>(c.result));
    EXPECT_EQ(object["error"], c.line);
    EXPECT_EQ(object["exitCode"], c.code);
  }
}

TEST_F(CliSearchTest, JsonCarriesTheEngineResults) {
  // Both words are required, so only a.txt matches. Its counts are [2, 1], and its density is (2 +
  // 1) / 3 words, which is 1.0.
  Outcome got = Quorvan({"search", "--json", "apple", "pear"});
  ASSERT_EQ(got.code, 0) << got.err;
  nlohmann::json object = nlohmann::json::parse(got.out);
  EXPECT_EQ(object["result"], 0);
  EXPECT_EQ(object["status"], 0);
  EXPECT_EQ(object["wrongWord"], "");
  ASSERT_EQ(object["hits"].size(), 1u);
  const auto& hit = object["hits"][0];
  EXPECT_EQ(hit["path"], DrivePath("a.txt"));
  EXPECT_EQ(hit["id"], 0);
  EXPECT_EQ(hit["wordCount"], 3);
  EXPECT_EQ(hit["excerpt"], "apple pear apple ");
  EXPECT_EQ(hit["counts"], nlohmann::json::array({2, 1}));
  EXPECT_DOUBLE_EQ(hit["density"].get<double>(), 1.0);

  got = Quorvan({"search", "--json", "kiwi"});
  EXPECT_EQ(got.code, cli::kExitNo);
  object = nlohmann::json::parse(got.out);
  EXPECT_EQ(object["result"], static_cast<std::int32_t>(result::WordNotFound));
  // status is -1 for a word not in the catalog and -2 for a query with no required word, as the
  // last case shows.
  EXPECT_EQ(object["status"], -1);
  EXPECT_EQ(object["wrongWord"], "kiwi");
  EXPECT_TRUE(object["hits"].empty());
  EXPECT_EQ(object["error"], "the word 'kiwi' is not in the catalog");
  EXPECT_EQ(object["exitCode"], cli::kExitNo);

  got = Quorvan({"search", "--json", "menu"});  // Windows-1252 text becomes UTF-8
  object = nlohmann::json::parse(got.out);
  EXPECT_EQ(object["hits"][0]["excerpt"], "caf\xC3\xA9 menu ");

  got = Quorvan({"search", "--json", "--", "-apple"});
  EXPECT_EQ(got.code, cli::kExitNo);
  EXPECT_EQ(nlohmann::json::parse(got.out)["status"], -2);
}

// a.txt (apple 2 of 3 words) is the best apple document but the older one:
// with room for one hit the engine's walk, newest first, stops at b.txt.
TEST_F(CliSearchTest, RanksEveryMatchUnlessTheFirstFoundAreAsked) {
  // With room for one hit, the ranked search still counts every match and shows the best one,
  // while --first-found stops at the first document found and gives no total.
  env_.SetSetting("output", "HitsPerPage", "1");
  const struct {
    std::vector<std::string> args;
    std::string shown;
    std::string hidden;
    std::string tail;
  } cases[] = {
      {{"search", "apple"}, "a.txt", "b.txt", "2 documents found (the best 1 shown) in "},
      {{"search", "--first-found", "apple"},
       "b.txt",
       "a.txt",
       "1 documents shown (the limit; more may match) in "},
      {{"search", "--html", "apple"}, "a.txt", "b.txt", "</BODY></HTML>"},
      {{"search", "--html", "--first-found", "apple"}, "b.txt", "a.txt", "</BODY></HTML>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Outcome got = Quorvan(c.args);
    EXPECT_EQ(got.code, 0) << got.err;
    EXPECT_TRUE(Contains(got.out, DrivePath(c.shown))) << got.out;
    EXPECT_FALSE(Contains(got.out, DrivePath(c.hidden))) << got.out;
    EXPECT_TRUE(Contains(got.out, c.tail)) << got.out;
  }

  nlohmann::json object = nlohmann::json::parse(Quorvan({"search", "--json", "apple"}).out);
  EXPECT_EQ(object["total"], 2);
  ASSERT_EQ(object["hits"].size(), 1u);
  EXPECT_EQ(object["hits"][0]["path"], DrivePath("a.txt"));
  object = nlohmann::json::parse(Quorvan({"search", "--json", "--first-found", "apple"}).out);
  EXPECT_FALSE(object.contains("total"));
  EXPECT_EQ(object["hits"][0]["path"], DrivePath("b.txt"));
  // Every match shown: the line the first-found search writes too.
  env_.SetSetting("output", "HitsPerPage", "2");
  EXPECT_TRUE(Contains(Quorvan({"search", "apple"}).out, "2 documents found in "));
}

// Prefixes, phrases and accent-free words reach the ranked search whole;
// --first-found gives the engine the tokens' plain words.
TEST_F(CliSearchTest, PrefixesPhrasesAndAccentFormsFindTheirDocuments) {
  // ap* matches apple as a prefix, and -ba* drops documents holding banana. A quoted phrase must
  // appear in its own order, so "banana apple" finds nothing. cafe and CAFE find café in any case,
  // but --exact requires the accent and ends with code 1.
  const struct {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  } cases[] = {
      {{"search", "ap*"}, 0, {"a.txt", "b.txt"}, {"c.txt", "d.txt"}},
      {{"search", "--", "-ba*", "ap*"}, 0, {"a.txt"}, {"b.txt"}},
      {{"search", "\"pear apple\""}, 0, {"a.txt"}, {"b.txt", "c.txt"}},
      {{"search", "\"banana apple\""}, 0, {}, {"a.txt", "b.txt"}},
      {{"search", "--", "apple", "-\"pear apple\""}, 0, {"b.txt"}, {"a.txt"}},
      {{"search", "cafe"}, 0, {"d.txt"}, {}},
      {{"search", "CAFE"}, 0, {"d.txt"}, {}},
      {{"search", "--exact", "cafe"}, 1, {}, {"d.txt"}},
      {{"search", "--first-found", "apple*"}, 0, {"a.txt", "b.txt"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome got = Quorvan(c.args);
    EXPECT_EQ(got.code, c.code) << got.err;
    for (const std::string& name : c.shown) {
      EXPECT_TRUE(Contains(got.out, DrivePath(name))) << name << "\n" << got.out;
    }
    for (const std::string& name : c.hidden) {
      EXPECT_FALSE(Contains(got.out, DrivePath(name))) << name << "\n" << got.out;
    }
  }
}

// The HTML page begins with its result table and ends with the closing BODY and HTML tags.
TEST_F(CliSearchTest, HtmlWritesTheResultPage) {
  const Outcome got = Quorvan({"search", "--html", "--page", "1", "apple"});
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.out.rfind("<table BGCOLOR=\"#FFFFFF\"", 0), 0u) << got.out.substr(0, 80);
  EXPECT_TRUE(Contains(got.out, ">" + DrivePath("a.txt") + "</a>"));
  EXPECT_TRUE(Contains(got.out, "</BODY></HTML>"));
}

// Valid UTF-8 passes through unchanged. Otherwise each byte is read as Windows-1252, so a lone C3
// becomes Ã (C3 83), and the overlong C0 AF becomes two characters.
TEST(TextForJsonTest, Utf8KeptElseWindows1252) {
  EXPECT_EQ(cli::TextForJson("plain"), "plain");
  EXPECT_EQ(cli::TextForJson("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(cli::TextForJson("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(cli::TextForJson("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(cli::TextForJson("\xC3"), "\xC3\x83");              // cut sequence
  EXPECT_EQ(cli::TextForJson("\xC0\xAF"), "\xC3\x80\xC2\xAF");  // overlong form
}

#ifdef QUORVAN_TOOL
// A few runs of the real program, with its own process and standard streams.
// Output goes to tool.out in the scratch folder, the exit code to tool.code.
int RunTool(const TestEnv& env, const std::string& arguments) {
  const std::string output = platform::NativePath(env.Path("tool.out"));
  const std::string code = platform::NativePath(env.Path("tool.code"));
  // The shell redirects stdout and stderr to tool.out and reads stdin from /dev/null, then writes
  // $? to tool.code. std::system then reports only the echo, so -1 means the command line itself
  // failed.
  const std::string command = std::string("\"") + QUORVAN_TOOL + "\" " + arguments + " >\"" +
                              output + "\" 2>&1 </dev/null; echo $? >\"" + code + "\"";
  if (std::system(command.c_str()) != 0) return -1;
  return std::atoi(env.ReadFile("tool.code").c_str());
}

TEST_F(CliTest, TheProgramRunsTheCommands) {
  EXPECT_EQ(RunTool(env_, "--help"), 0);
  EXPECT_EQ(RunTool(env_, "search"), cli::kExitUsage);
  EXPECT_EQ(RunTool(env_, "config set index drives R"), 0);
  WriteDocument("a.txt", "apple");
  EXPECT_EQ(RunTool(env_, "index"), 0);
  EXPECT_TRUE(Contains(env_.ReadFile("tool.out"), "Indexing Finished: Processed 1 documents"));
  // After the search, tool.out holds the search's output, because each run overwrites it.
  EXPECT_EQ(RunTool(env_, "search apple"), 0);
  // Its output is a file, no terminal: the snippet without highlighting.
  const std::string out = env_.ReadFile("tool.out");
  // The program's stdout is a file rather than a terminal, so the snippet carries no escape codes.
  EXPECT_TRUE(Contains(out, DrivePath("a.txt") + "\n    apple \n    apple(1) \n    apple\n"))
      << out;
  EXPECT_FALSE(Contains(out, "\x1b")) << out;
}
#endif

}  // namespace
}  // namespace quorvan::test
