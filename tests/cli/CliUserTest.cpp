// What a new user meets: how the query words are read, errors that name the
// bad argument, a search without a catalog, and output a person reads.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "RunIndexFixture.h"
#ifdef QUORVAN_WORKBOOK_SERVER
#include "wine/RegisteredWorkbookServer.h"
#endif
#include "base/Windows1252.h"
#include "cli/Cli.h"
#include "cli/ConsoleIndexHost.h"
#include "cli/QueryWords.h"
#include "cli/TerminalText.h"
#include "platform/DirectorySearch.h"
#include "platform/Paths.h"
#include "search/QueryTerms.h"

namespace quorvan::test {
namespace {

TEST(QueryWordsTest, SplitLikeIndexingAndExcludeWholeArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {{"json.dumps"}, {"json", "dumps"}},
      {{"json-python", "a,b"}, {"json", "python", "a", "b"}},
      {{"-json-python", "x"}, {"-json", "-python", "x"}},
      {{"...", "-", "apple"}, {"apple"}},  // arguments without a word give none
      {{"caf\xC3\xA9"}, {"caf\xE9"}},      // UTF-8 becomes the catalog's code page
      {{"caf\xE9"}, {"caf\xE9"}},          // bytes that are no UTF-8 stay as they are
      {{"it\xE2\x80\x99s"}, {"it", "s"}},  // U+2019 is 0x92, a separator
      {{"2024"}, {"2024"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::QueryWordsOf(c.arguments), c.words) << c.arguments[0];
  }
}

TEST(QueryWordsTest, PrefixesAndPhrasesStayWholeTokens) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> tokens;
  };
  const std::vector<Case> cases = {
      {{"light*", "-lamp*"}, {"light*", "-lamp*"}},
      {{"light*s", "*", "**", "a**"}, {"light*", "s", "a*"}},  // a '*' ends its word
      {{"\"harbour boats\""}, {"\"harbour boats\""}},
      {{"-\"harbour boats\"", "x"}, {"-\"harbour boats\"", "x"}},
      // A phrase runs on through later arguments: the page splits its text at blanks.
      {{"\"harbour", "boats\"", "x"}, {"\"harbour boats\"", "x"}},
      {{"-\"harbour", "boats\"", "x"}, {"-\"harbour boats\"", "x"}},
      {{"\"harbour", "-boats\"x"}, {"\"harbour boats\"", "x"}},
      {{"\"harbour boats", "x"}, {"\"harbour boats x\""}},  // unclosed: to the end
      {{"\"  harbour-boats. \""}, {"\"harbour boats\""}},   // cut as indexing cuts
      {{"\"boat* x\""}, {"\"boat* x\""}},
      {{"\"harbour\""}, {"harbour"}},  // a phrase of one word is the word
      {{"\"\"", "\"", "x"}, {"x"}},    // phrases without words give nothing
      {{"a\"b c\"d"}, {"a", "\"b c\"", "d"}},
      {{"-a\"b c\"d"}, {"-a", "-\"b c\"", "-d"}},
      {{"\"caf\xC3\xA9 cr\xC3\xA8me\""}, {"\"caf\xE9 cr\xE8me\""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::QueryWordsOf(c.arguments), c.tokens) << c.arguments[0];
  }
  // The engine's words of the same tokens.
  EXPECT_EQ(PlainQueryWords({"light*", "-\"a b\"", "\"c d*\"", "e"}),
            (std::vector<std::string>{"light", "-a", "-b", "c", "d", "e"}));
}

TEST(TerminalTextTest, ControlBytesEscapedAndTextInTheTerminalsEncoding) {
  EXPECT_EQ(cli::TerminalText("R:\\a\nb.txt"), "R:\\a\\x0Ab.txt");
  EXPECT_EQ(cli::TerminalText("tab\there\x7F"), "tab\\x09here\\x7F");
#ifdef _WIN32
  EXPECT_EQ(cli::TerminalText("caf\xE9"), "caf\xE9");
#else
  EXPECT_EQ(cli::TerminalText("caf\xE9"), "caf\xC3\xA9");
#endif
}

// Printable ASCII is copied eight bytes a step: every byte that needs care,
// and the printable bytes at either edge of the range, at every position of
// a text longer than two steps, against the byte-by-byte answer.
TEST(TerminalTextTest, EveryByteThatNeedsCareIsFoundAtEveryPosition) {
  struct Case {
    char byte;
    std::string shown;  // how the terminal gets it
  };
#ifdef _WIN32
  const std::string high = "\xE9", euro = "\x80";
#else
  const std::string high = "\xC3\xA9", euro = "\xE2\x82\xAC";
#endif
  const std::vector<Case> cases = {
      {'\x00', "\\x00"}, {'\x0A', "\\x0A"}, {'\x1F', "\\x1F"}, {'\x7F', "\\x7F"},
      {' ', " "},        {'~', "~"},        {'\xE9', high},    {'\x80', euro},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text(19, 'a');
      text[at] = c.byte;
      const std::string expected = std::string(at, 'a') + c.shown + std::string(18 - at, 'a');
      EXPECT_EQ(cli::TerminalText(text), expected) << int(c.byte) << " at " << at;
    }
  }
}

// Engine text mixes file names as the file system spells them (UTF-8 here)
// with words and excerpts in Windows-1252: each valid UTF-8 sequence stays,
// every other byte is read as Windows-1252.
TEST(EngineTextTest, NamesInUtf8AndTextInWindows1252MeetInOneLine) {
  const struct {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"R:\\caf\xC3\xA9.txt: Z\xFCrich", "R:\\caf\xC3\xA9.txt: Z\xC3\xBCrich"},
      {"\xE9t\xE9 \xE2\x82\xAC 5 \x80", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC 5 \xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80\xFC", "\xF0\x9F\x98\x80\xC3\xBC"},  // a 4-byte sequence, then 1252
      {"\xC3\xA9\xC3", "\xC3\xA9\xC3\x83"},                  // a cut sequence at the end
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},      // a surrogate is no UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::EngineTextAsUtf8(c.bytes), c.utf8) << c.bytes;
    EXPECT_EQ(cli::TextForJson(c.bytes), c.utf8) << c.bytes;
#ifndef _WIN32
    EXPECT_EQ(cli::TerminalText(c.bytes), c.utf8) << c.bytes;
#endif
  }
}

// What is typed for the settings file becomes Windows-1252, or is refused
// with the reason: text that is no UTF-8, characters the code page lacks.
TEST(SettingsTextTest, TypedUtf8BecomesWindows1252OrIsRefused) {
  const struct {
    std::string typed;
    std::string text;     // when converted
    std::string problem;  // else: a part of the reason
  } cases[] = {
      {"T\xC3\xABil", "T\xEBil", ""},
      {"\xE2\x82\xAC \xC5\x93 \xC2\xA0", "\x80 \x9C \xA0", ""},
      {"plain", "plain", ""},
      {"Snow\xE2\x98\x83", "", "holds '\xE2\x98\x83' (U+2603), which the settings file cannot"},
      {"\xF0\x9F\x98\x80", "", "(U+1F600)"},
      {"caf\xE9", "", "is not UTF-8 text (byte 0xE9 at offset 3)"},
      {"\xC0\xAF", "", "is not UTF-8 text (byte 0xC0 at offset 0)"},  // overlong
      {std::string("a\0b", 3), "", "NUL"},
  };
  for (const auto& c : cases) {
    const cli::SettingsText got = cli::SettingsTextFromUtf8(c.typed);
    if (c.problem.empty()) {
      EXPECT_TRUE(got.ok()) << got.problem;
      EXPECT_EQ(got.text, c.text);
    } else {
      EXPECT_FALSE(got.ok()) << c.typed;
      EXPECT_TRUE(Contains(got.problem, c.problem)) << got.problem;
    }
  }
  EXPECT_EQ(cli::SettingsTextAsUtf8("T\xEBil \x80"), "T\xC3\xABil \xE2\x82\xAC");
  // Settings text converts byte for byte, as it is addressed.
  EXPECT_EQ(cli::SettingsTextAsUtf8("\xC3\xA9"), "\xC3\x83\xC2\xA9");
}

#ifndef _WIN32
// The index run's messages quote paths of the catalog: the terminal gets them in UTF-8.
TEST(ConsoleIndexHostTest, MessagesQuotingPathsReachTheTerminalInUtf8) {
  std::ostringstream out, err;
  std::istringstream in;
  cli::CliIo io{out, err, in};
  cli::ConsoleIndexHost host(io, false);
  host.ReportError("Error compiling 'R:\\Z\xFCrich\\caf\xC3\xA9.txt'", "Critical Error Occurred");
  EXPECT_EQ(err.str(),
            "Critical Error Occurred: Error compiling 'R:\\Z\xC3\xBCrich\\caf\xC3\xA9.txt'\n");
}
#endif

#ifdef QUORVAN_HAVE_SERVE
constexpr const char* kCommandList = "drive, config, index, search, check, serve";
#else
constexpr const char* kCommandList = "drive, config, index, search, check";
#endif

TEST(CliErrorsTest, NameTheBadArgumentAndTheAcceptedForms) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, std::string("unknown option '--bogus'; commands: ") + kCommandList},
      {{"bogus"}, std::string("unknown command 'bogus'; commands: ") + kCommandList},
      {{"config", "bogus"}, "config: unknown command 'bogus'; commands: get, set, unset, keys"},
      {{"search", "--distance", "json", "a"},
       "--distance: 'json' is not a whole number from 0 to 2147483647"},
      {{"search", "--page", "0", "a"}, "--page: '0' is not a whole number from 1 to 2147483647"},
      {{"search", "--newer", "1e3", "a"},
       "--newer: '1e3' is not a whole number from 0 to 2147483647"},
      {{"search", "json", "--distance", "3"},
       "search: '--distance' follows the query words; put options before the words"},
      {{"search", "a", "--page=2"},
       "search: '--page=2' follows the query words; put options before the words"},
  };
  for (const Case& c : cases) {
    const Outcome got = Quorvan(c.args);
    EXPECT_EQ(got.code, cli::kExitUsage) << c.message;
    EXPECT_EQ(got.err, "quorvan: " + c.message + " (see --help)\n");
  }
}

TEST(CliErrorsTest, ConfigKeysWithoutSectionListsTheKnownKeys) {
  const Outcome got = Quorvan({"config", "keys"});
  EXPECT_EQ(got.code, 0);
  for (const char* key :
       {"[index] Catalog", "[index] drives", "[ExtensionMap] EXT", "@word", "[output] HitsPerPage",
        "[output] HitPages", "[Divisions] NAME", "[WordMap] init", "[WordPos] grow",
        "[index] UnicodeText", "[index] Workers", "[debug] inputlog", "[excel] MaxCells"}) {
    EXPECT_TRUE(Contains(got.out, key)) << key;
  }
}

using CliConfigTest = RunIndexFixture;

// Each write is judged before it is made: refused ones change nothing and exit
// 64, warned ones are written and say why the engine may not do what was meant.
TEST_F(CliConfigTest, EveryWriteIsCheckedAsTheEngineWillReadIt) {
  std::error_code ec;
  const std::uintmax_t freeMegabytes =
      std::filesystem::space(platform::NativePath(env_.Path("catalog")), ec).available >> 20;
  ASSERT_FALSE(ec) << ec.message();
  const std::string beyondFree = std::to_string(freeMegabytes * 2 + 1);
  // The free space moves while other programs write to the disk: messages are
  // compared with the figure they name taken out.
  const std::string freeText = "<free> MB free in the catalog folder ";
  const auto withoutFreeFigure = [](const std::string& text) {
    return std::regex_replace(text, std::regex("more than the [0-9]+ MB free"),
                              "more than the <free> MB free");
  };
  enum class Verdict { kAccepted, kWarned, kRefused };
  struct Case {
    const char* section;
    const char* key;
    std::string value;
    Verdict verdict;
    std::string message;
    bool byHand = false;  // written into the file directly, as an editor would
  };
  const Case cases[] = {
      {"output", "HitsPerPage", "50", Verdict::kAccepted, ""},
      {"Divisions", "Tail", "80 100", Verdict::kAccepted, ""},
      {"extensionmap", "md", "@TEXT", Verdict::kAccepted, ""},
      {"ExtensionMap", "md", " \"@html\" ", Verdict::kAccepted, ""},  // read as @html
      {"ExtensionMap", ".txt", "@text", Verdict::kRefused,
       "ExtensionMap keys are bare extensions: write 'txt', not '.txt'"},
      {"ExtensionMap", "*.html", "@html", Verdict::kRefused, "write 'html', not '*.html'"},
      {"ExtensionMap", "*", "@html", Verdict::kRefused, "write 'txt', not '*'"},
      {"ExtensionMap", "md", "md text", Verdict::kWarned,
       "'md text' is not a filter the engine knows (@text, @word, @excel, @html, @pdf, @epub): "
       "files "
       "ending in "
       ".md will be left without a filter"},
      {"ExtensionMap", "md", "@nonsense", Verdict::kWarned, "'@nonsense' is not a filter"},
      {"ExtensionMap", "md", "@html ; comment", Verdict::kWarned,
       "'@html ; comment' is not a filter"},
      {"WordMap", "init", "1", Verdict::kAccepted, ""},
      {"WordMap", "init", beyondFree, Verdict::kRefused,
       "[WordMap] init is " + beyondFree + " MB, more than the " + freeText},
      {"wordpos", "INIT", "2147483647", Verdict::kRefused,
       "[WordPos] init is 2147483647 MB, more than the " + freeText},
      {"WordPos", "init", "'" + beyondFree + "'", Verdict::kRefused, "MB free"},
      {"WordMap", "grow", "lots", Verdict::kWarned,
       "[WordMap] grow: 'lots' is not a whole number above 0; the engine uses 1"},
      {"excel", "MaxCells", "-5", Verdict::kWarned, "the engine uses 10000000"},
      {"index", "UnicodeText", "0", Verdict::kAccepted, ""},
      {"index", "unicodetext", " '1' ", Verdict::kAccepted, ""},
      {"index", "UnicodeText", "yes", Verdict::kWarned,
       "[index] UnicodeText: 'yes' is neither 1 (on) nor 0 (off); the engine reads it as off"},
      {"index", "UnicodeText", "2", Verdict::kWarned, "the engine reads it as on"},
      {"output", "HitsPerPag", "3", Verdict::kWarned,
       "[output] HitsPerPag is not a key the engine reads; its keys there: HitsPerPage, "
       "HitPages; written anyway"},
      {"outptu", "HitsPerPage", "3", Verdict::kWarned, "[outptu] is not a section"},
#ifndef _WIN32  // drives Q and R are the test's own mappings of the scratch folders
      // The catalog folder lies on drive Q, the scratch folder.
      {"index", "drives", "QR", Verdict::kWarned,
       "lies inside drive Q:, which quorvan index walks: it lists the catalog's own files as "
       "without a filter"},
      {"index", "drives", "R", Verdict::kAccepted, ""},
      {"index", "Catalog", env_.Path("docs\\catalog"), Verdict::kWarned, "inside drive R:"},
#endif
      // A size that fits no folder: once it is in the file, a new folder is warned about.
      {"WordPos", "init", "2147483647", Verdict::kAccepted, "", /*byHand=*/true},
      {"index", "Catalog", env_.Path("catalog"), Verdict::kWarned,
       "[WordPos] init is 2147483647 MB, more than the " + freeText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.key + " " + c.value);
    if (c.byHand) {
      env_.SetSetting(c.section, c.key, c.value.c_str());
      continue;
    }
    const std::string before = env_.ReadFile("QuorVan.ini");
    const Outcome got = Quorvan({"config", "set", c.section, c.key, c.value});
    EXPECT_EQ(got.out, "");
    switch (c.verdict) {
      case Verdict::kAccepted: EXPECT_EQ(got.err, ""); break;
      case Verdict::kWarned:
        EXPECT_EQ(got.err.rfind("quorvan: config: warning: ", 0), 0u) << got.err;
        EXPECT_TRUE(Contains(withoutFreeFigure(got.err), c.message)) << got.err;
        break;
      case Verdict::kRefused:
        EXPECT_EQ(got.err.rfind("quorvan: config: ", 0), 0u) << got.err;
        EXPECT_TRUE(Contains(withoutFreeFigure(got.err), c.message)) << got.err;
        EXPECT_FALSE(Contains(got.err, "warning")) << got.err;
        break;
    }
    if (c.verdict == Verdict::kRefused) {
      EXPECT_EQ(got.code, cli::kExitUsage);
      EXPECT_EQ(env_.ReadFile("QuorVan.ini"), before);
    } else {
      EXPECT_EQ(got.code, 0);
      EXPECT_NE(env_.ReadFile("QuorVan.ini"), before);  // each case writes a new value
    }
  }
}

#ifndef _WIN32
// Moving drive C (or the drive of the settings) moves the settings file and
// the catalog with it: the tool says so, and says when they then lie inside a
// drive the index run walks.
// The settings file holds Windows-1252, the terminal UTF-8: names and values
// are converted both ways, so that a name written by hand in the file is
// listed and addressed as typed; what the code page cannot hold, or what is
// no UTF-8, is refused and nothing is written.
TEST_F(CliConfigTest, NamesAndValuesAreTypedInUtf8AndKeptInWindows1252) {
#ifndef _WIN32
  const auto settings = [this] { return env_.ReadFile("QuorVan.ini"); };
  EXPECT_EQ(Quorvan({"config", "set", "Divisions", "T\xC3\xABil", "50 100"}).code, 0);
  EXPECT_EQ(Quorvan({"config", "set", "notes", "city", "Z\xC3\xBCrich \xE2\x82\xAC"}).code, 0);
  EXPECT_TRUE(Contains(settings(), "T\xEBil=50 100\r\n")) << settings();
  EXPECT_TRUE(Contains(settings(), "city=Z\xFCrich \x80\r\n")) << settings();
  EXPECT_EQ(Quorvan({"config", "get", "Divisions", "T\xC3\xABil"}).out, "50 100\n");
  EXPECT_EQ(Quorvan({"config", "get", "notes", "city"}).out, "Z\xC3\xBCrich \xE2\x82\xAC\n");

  env_.SetSetting("Divisions", "K\xF6rper", "0 10");  // by hand, in Windows-1252
  EXPECT_EQ(Quorvan({"config", "keys", "Divisions"}).out, "T\xC3\xABil\nK\xC3\xB6rper\n");
  EXPECT_EQ(Quorvan({"config", "get", "Divisions", "K\xC3\xB6rper"}).out, "0 10\n");
  EXPECT_EQ(Quorvan({"config", "unset", "Divisions", "K\xC3\xB6rper"}).code, 0);
  EXPECT_EQ(Quorvan({"config", "keys", "Divisions"}).out, "T\xC3\xABil\n");
  Outcome got = Quorvan({"config", "get", "Divisions", "K\xC3\xB6rper"});
  EXPECT_EQ(got.code, cli::kExitNo);
  EXPECT_TRUE(Contains(got.err, "no key 'K\xC3\xB6rper' in section [Divisions]")) << got.err;

  const std::string before = settings();
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } refused[] = {
      {{"config", "set", "Divisions", "Snow\xE2\x98\x83", "1 2"}, "(U+2603)"},
      {{"config", "set", "notes", "city", "\xF0\x9F\x98\x80"}, "(U+1F600)"},
      {{"config", "set", "notes", "caf\xE9", "x"}, "is not UTF-8 text"},
      {{"config", "set", "n\xC3\xB6tes", "city", "Gen\xE8ve"}, "is not UTF-8 text"},
      {{"config", "unset", "Divisions", "T\xEBil"}, "is not UTF-8 text"},
      {{"config", "get", "Divisions", "\xE2\x98\x83"}, "(U+2603)"},
      {{"config", "keys", "\xE2\x98\x83"}, "(U+2603)"},
  };
  for (const auto& c : refused) {
    got = Quorvan(c.args);
    EXPECT_EQ(got.code, cli::kExitUsage) << c.args.back();
    EXPECT_TRUE(Contains(got.err, c.reason)) << got.err;
    if (c.args[1] == "set" || c.args[1] == "unset") {
      EXPECT_TRUE(Contains(got.err, "nothing is written")) << got.err;
    }
    EXPECT_EQ(got.out, "");
  }
  EXPECT_EQ(settings(), before);

  // A path keeps the bytes typed: the engine opens the folder by them, so a
  // folder named in UTF-8 is the one the catalog goes to.
  const std::string folder = env_.Path("Kat\xC3\xA4log");
  EXPECT_EQ(Quorvan({"config", "set", "index", "Catalog", folder}).code, 0);
  EXPECT_TRUE(Contains(settings(), "Catalog=" + folder + "\r\n")) << settings();
  EXPECT_EQ(Quorvan({"config", "get", "index", "Catalog"}).out, folder + "\n");
#endif
}

TEST_F(CliConfigTest, MovingTheDriveOfTheSettingsAndCatalogIsWarnedAbout) {
  env_.MakeFolder("elsewhere");
  // The real folder: the scratch folder's own path goes through drive Q.
  const std::string elsewhere =
      std::filesystem::canonical(platform::NativePath(env_.Path("elsewhere"))).string();
  Outcome got = Quorvan({"drive", "S", elsewhere});  // holds neither
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.err, "");

  // The settings file is Q:\QuorVan.ini: mapping Q elsewhere leaves it behind.
  got = Quorvan({"drive", "q", elsewhere});
  EXPECT_EQ(got.code, 0);
  EXPECT_TRUE(Contains(got.err,
                       "quorvan: drive q: warning: the settings file is now "
                       "Q:\\QuorVan.ini ("))
      << got.err;
  EXPECT_TRUE(Contains(got.err, " in " + elsewhere + ", which holds no settings yet\n")) << got.err;
  EXPECT_FALSE(Contains(got.err, "catalog")) << got.err;  // the default c:\ is not on Q

  // A settings file there that keeps its catalog on Q and indexes Q.
  std::FILE* file = std::fopen((elsewhere + "/QuorVan.ini").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("[index]\r\nCatalog=q:\\cat\r\ndrives=Q\r\n", file);
  std::fclose(file);
  got = Quorvan({"drive", "Q", elsewhere});
  EXPECT_EQ(got.code, 0);
  EXPECT_FALSE(Contains(got.err, "holds no settings")) << got.err;
  EXPECT_TRUE(Contains(got.err, "quorvan: drive q: warning: the catalog folder is now q:\\cat\\ ("))
      << got.err;
  EXPECT_TRUE(Contains(got.err, "quorvan: drive q: warning: the catalog folder q:\\cat\\ ("))
      << got.err;
  EXPECT_TRUE(Contains(got.err, "lies inside drive Q:, which quorvan index walks")) << got.err;
}
#endif

using CliNoCatalogTest = RunIndexFixture;

TEST_F(CliNoCatalogTest, SearchWithoutCatalogSaysSoAndWritesNothing) {
  const Outcome got = Quorvan({"search", "apple"});
  EXPECT_EQ(got.code, cli::kExitNoCatalog);
  EXPECT_TRUE(Contains(got.err, "quorvan: search: no catalog in ")) << got.err;
  EXPECT_TRUE(Contains(got.err, "; run quorvan index\n")) << got.err;
  EXPECT_FALSE(env_.Exists("catalog/WordMap.bin"));
  EXPECT_FALSE(env_.Exists("catalog/WordPos.bin"));
}

// A script that asks for JSON gets JSON, also when the search cannot run: the
// object names the error as the stderr line does, and the exit code.
TEST_F(CliNoCatalogTest, JsonSearchesThatFailPrintTheirErrorAsJson) {
  std::vector<std::string> tooMany = {"search", "--json"};
  for (int i = 0; i < 65; ++i) tooMany.push_back("w" + std::to_string(i));
  const struct {
    std::vector<std::string> args;
    int code;
    const char* error;
  } cases[] = {
      {{"search", "--json", "apple"}, cli::kExitNoCatalog, "no catalog in "},
      {{"search", "--json", "--where", "nowhere", "apple"},
       cli::kExitUsage,
       "--where: no division 'nowhere'"},
      {tooMany, cli::kExitUsage, "the query has 65 words; at most 64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const Outcome got = Quorvan(c.args);
    EXPECT_EQ(got.code, c.code);
    const nlohmann::json object = nlohmann::json::parse(got.out, nullptr, false);
    ASSERT_TRUE(object.is_object()) << got.out;
    EXPECT_EQ(object["exitCode"], c.code);
    const std::string error = object["error"];
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_TRUE(object["hits"].empty());
    EXPECT_EQ(got.err, "quorvan: search: " + error + "\n");
  }
}

class CliQueryTest : public RunIndexFixture {
 protected:
  void SetUp() override {
    RunIndexFixture::SetUp();
    WriteDocument("a.txt", "import json.dumps here");
    WriteDocument("b.txt", "json-python bridge");
    WriteDocument("c.txt", "caf\xE9 menu");
#ifndef _WIN32
    WriteDocument("line\nbreak.txt", "menu twice menu");  // no such names on Windows
#endif
    env_.SetSetting("Divisions", "Head", "0 20");
    ASSERT_EQ(Quorvan({"index"}).code, 0);
  }
};

TEST_F(CliQueryTest, ArgumentsAreSplitAsIndexingSplitsText) {
  Outcome got = Quorvan({"search", "json.dumps"});
  EXPECT_EQ(got.code, 0) << got.err;
  EXPECT_TRUE(Contains(got.out, DrivePath("a.txt"))) << got.out;
  EXPECT_TRUE(Contains(got.out, "1 documents found")) << got.out;

  got = Quorvan({"search", "json", "-python-bridge"});  // both words of b.txt excluded
  EXPECT_TRUE(Contains(got.out, DrivePath("a.txt")));
  EXPECT_FALSE(Contains(got.out, DrivePath("b.txt"))) << got.out;

  got = Quorvan({"search", "caf\xC3\xA9"});  // typed in UTF-8
  EXPECT_TRUE(Contains(got.out, "1 documents found")) << got.out << got.err;

  got = Quorvan({"search", "--", "menu", "--distance"});  // after --, an excluded word
  EXPECT_EQ(got.code, 0) << got.err;
  EXPECT_TRUE(Contains(got.out, DrivePath("c.txt"))) << got.out;
}

// Words and division names are quoted in the terminal's UTF-8, and a
// division is named as typed although the settings file holds Windows-1252.
TEST_F(CliQueryTest, WordsAndDivisionsAreTypedAndQuotedInUtf8) {
  Outcome got = Quorvan({"search", "Z\xC3\xBCrich"});
  EXPECT_EQ(got.code, cli::kExitNo);
#ifdef _WIN32
  EXPECT_EQ(got.err, "quorvan: search: the word 'Z\xFCrich' is not in the catalog\n");
#else
  EXPECT_EQ(got.err, "quorvan: search: the word 'Z\xC3\xBCrich' is not in the catalog\n");

  env_.SetSetting("Divisions", "T\xEBil", "0 100");  // written by hand in Windows-1252
  got = Quorvan({"search", "--where", "T\xC3\xABil", "menu"});
  EXPECT_EQ(got.code, 0) << got.err;
  got = Quorvan({"search", "--where", "K\xC3\xB6rper", "menu"});
  EXPECT_EQ(got.code, cli::kExitUsage);
  EXPECT_EQ(got.err,
            "quorvan: search: --where: no division 'K\xC3\xB6rper' in the Divisions section; "
            "defined: Head T\xC3\xABil\n");
  got = Quorvan({"search", "--where", "\xE2\x98\x83", "menu"});
  EXPECT_EQ(got.code, cli::kExitUsage);
  EXPECT_TRUE(Contains(got.err, "quorvan: search: --where: '\xE2\x98\x83' holds")) << got.err;
  got = Quorvan({"search", "--json", "--where", "\xE2\x98\x83", "menu"});
  EXPECT_EQ(got.code, cli::kExitUsage);
  const nlohmann::json object = nlohmann::json::parse(got.out, nullptr, false);
  ASSERT_TRUE(object.is_object()) << got.out;
  EXPECT_EQ(object["exitCode"], cli::kExitUsage);
  EXPECT_EQ(object["error"].get<std::string>().rfind("--where: '\xE2\x98\x83' holds", 0), 0u);

  // The engine's result page, in UTF-8 like the rest of the output.
  got = Quorvan({"search", "--html", "menu"});
  EXPECT_EQ(got.code, 0) << got.err;
  EXPECT_TRUE(Contains(got.out, "caf\xC3\xA9 menu")) << got.out;
#endif
}

// Text as a Linux terminal and editor write it: UTF-8 (with or without a
// mark), UTF-16, a UTF-8 page. Each word is found as the user types it. (On
// Windows the terminal speaks the system code page and the reading is off by
// default; the filters' tests cover it there.)
#ifndef _WIN32
using CliUnicodeTest = RunIndexFixture;

TEST_F(CliUnicodeTest, UnicodeDocumentsAreFoundByTheWordsTyped) {
  WriteDocument("caf\xE9.txt", "Le caf\xC3\xA9 est na\xC3\xAFve");  // the name café.txt
  WriteDocument("marked.txt", "\xEF\xBB\xBFZ\xC3\xBCrich");
  std::string wide = "\xFF\xFE";
  for (const char c : std::string("L\xF6wis")) wide += std::string{c, '\0'};
  WriteDocument("wide.txt", wide);
  WriteDocument("chapter.html",
                "<meta charset=\"utf-8\"><h1>Chapter\xC2\xA0"
                "73</h1>");
  ASSERT_EQ(Quorvan({"index"}).code, 0);
  const struct {
    const char* word;
    const char* document;
  } searches[] = {
      {"caf\xC3\xA9", "caf\xE9.txt"},  {"na\xC3\xAFve", "caf\xE9.txt"},
      {"Z\xC3\xBCrich", "marked.txt"}, {"L\xC3\xB6wis", "wide.txt"},
      {"Chapter", "chapter.html"},
  };
  for (const auto& search : searches) {
    const Outcome got = Quorvan({"search", search.word});
    EXPECT_EQ(got.code, 0) << search.word << ": " << got.err;
    EXPECT_TRUE(Contains(got.out, "1 documents found")) << search.word << ": " << got.out;
    EXPECT_TRUE(Contains(got.out, Windows1252ToUtf8(DrivePath(search.document))))
        << search.word << ": " << got.out;
  }
}
#endif

TEST_F(CliQueryTest, MoreThanTheEnginesWordsIsRefused) {
  std::vector<std::string> args = {"search"};
  for (int i = 0; i < 64; ++i) args.push_back("json");
  EXPECT_EQ(Quorvan(args).code, 0);
  args.push_back("-dumps");  // the 65th word would be dropped, and a.txt found
  const Outcome got = Quorvan(args);
  EXPECT_EQ(got.code, cli::kExitUsage);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err,
            "quorvan: search: the query has 65 words; at most 64 can be searched (excluded "
            "words count too)\n");
}

TEST_F(CliQueryTest, UnknownDivisionListsTheDefinedOnes) {
  env_.SetSetting("Divisions", "Tail", "80 100");
  const Outcome got = Quorvan({"search", "--where", "Body", "menu"});
  EXPECT_EQ(got.code, cli::kExitUsage);
  EXPECT_EQ(got.err,
            "quorvan: search: --where: no division 'Body' in the Divisions section; defined: "
            "Head Tail\n");
  EXPECT_EQ(Quorvan({"search", "--where", "head", "menu"}).code, 0);  // names fold case
}

TEST_F(CliQueryTest, DivisionsReadOtherThanWrittenAreWarnedAbout) {
  const struct {
    const char* value;
    const char* warning;  // empty: none
  } cases[] = {
      {"0 20", ""},
      {"80 20", "'80 20' (bounds reversed or outside 0..100); it is read as '21 79'"},
      {"-5 50", "'-5 50' (bounds reversed or outside 0..100); it is read as '51 99'"},
      {"10 400", "'10 400' (bounds reversed or outside 0..100); it is read as '10 100'"},
  };
  for (const auto& c : cases) {
    env_.SetSetting("Divisions", "Part", c.value);
    const Outcome got = Quorvan({"search", "--where", "Part", "menu"});
    EXPECT_EQ(got.err, c.warning[0] == '\0'
                           ? std::string()
                           : std::string("quorvan: search: warning: division 'Part' is ") +
                                 c.warning + "\n");
  }
}

TEST_F(CliQueryTest, TextOutputHasAHeaderEscapesPathsAndSaysWhenTheLimitIsReached) {
  Outcome got = Quorvan({"search", "menu"});
  ASSERT_EQ(got.code, 0) << got.err;
  EXPECT_EQ(got.out.rfind("rank  density  words  path\n", 0), 0u) << got.out;
#ifdef _WIN32
  EXPECT_TRUE(Contains(got.out, "caf\xE9 menu")) << got.out;
#else
  EXPECT_TRUE(Contains(got.out, "caf\xC3\xA9 menu")) << got.out;
  EXPECT_TRUE(Contains(got.out, DrivePath("line") + "\\x0Abreak.txt\n")) << got.out;
  EXPECT_TRUE(Contains(got.out, "2 documents found in ")) << got.out;
  env_.SetSetting("output", "HitsPerPage", "1");
  got = Quorvan({"search", "menu"});
  EXPECT_TRUE(Contains(got.out, "2 documents found (the best 1 shown) in ")) << got.out;
  got = Quorvan({"search", "--first-found", "menu"});
  EXPECT_TRUE(Contains(got.out, "1 documents shown (the limit; more may match) in ")) << got.out;
#endif
}

}  // namespace
}  // namespace quorvan::test

namespace quorvan::test {
namespace {

using CliIndexCheckTest = RunIndexFixture;

TEST_F(CliIndexCheckTest, DrivesAreCheckedAndANoDriveRunLeavesTheCatalogAlone) {
  WriteDocument("a.txt", "apple");
  env_.SetSetting("index", "drives", "rRpR");  // R: twice, P: not mapped
  Outcome got = Quorvan({"index"});
  EXPECT_EQ(got.code, 0) << got.err;
  EXPECT_EQ(got.err, "quorvan: index: drive P: is not mapped to an existing folder\n");
  EXPECT_TRUE(Contains(got.out, "Processed 1 documents")) << got.out;  // R: walked once

  const std::string before = env_.ReadFile("catalog/FileMap.bin");
  for (const char* drives : {"P", "", "7;"}) {
    env_.SetSetting("index", "drives", drives);
    got = Quorvan({"index"});
    EXPECT_EQ(got.code, cli::kExitFailed) << drives;
    EXPECT_TRUE(Contains(got.err, "; the catalog is left as it is\n")) << got.err;
    EXPECT_EQ(got.out, "");
  }
  EXPECT_EQ(env_.ReadFile("catalog/FileMap.bin"), before);
  EXPECT_EQ(Quorvan({"search", "apple"}).code, 0);
}

TEST_F(CliIndexCheckTest, TheCatalogFoldersRealProblemIsNamed) {
  WriteDocument("a.txt", "apple");
  env_.SetSetting("index", "Catalog", env_.Path("new-catalog").c_str());
  Outcome got = Quorvan({"index"});  // a missing folder is created
  EXPECT_EQ(got.code, 0) << got.err;
  EXPECT_TRUE(env_.Exists("new-catalog/WordMap.bin"));

  env_.WriteFile("plain-file", "x");
  env_.SetSetting("index", "Catalog", env_.Path("plain-file").c_str());
  got = Quorvan({"index"});
  EXPECT_EQ(got.code, cli::kExitFailed);
  EXPECT_TRUE(Contains(got.err, "Error during init: Unable to lock database \n")) << got.err;
  EXPECT_TRUE(Contains(got.err, "quorvan: index: catalog folder ")) << got.err;
  EXPECT_TRUE(Contains(got.err, " is not a folder\n")) << got.err;

  env_.SetSetting("index", "Catalog", env_.Path("no/such/catalog").c_str());
  got = Quorvan({"index"});
  EXPECT_EQ(got.code, cli::kExitFailed);
  EXPECT_TRUE(Contains(got.err, "quorvan: index: cannot create the catalog folder ")) << got.err;
  EXPECT_TRUE(Contains(got.err, " does not exist\n")) << got.err;

  env_.SetSetting("index", "Catalog", env_.Path("new-catalog").c_str());
  env_.SetSetting("WordMap", "init", "100000000");
  got = Quorvan({"index"});
  EXPECT_EQ(got.code, cli::kExitFailed);
  EXPECT_TRUE(Contains(got.err, "quorvan: index: [WordMap] init is 100000000 MB, more than the "))
      << got.err;
}

}  // namespace
}  // namespace quorvan::test

namespace quorvan::test {
namespace {

using CliSkipTest = RunIndexFixture;

TEST_F(CliSkipTest, TheSummaryCountsWhatTheRunLeftOutAndVerboseListsIt) {
  // Text read as its bytes (the default on Windows) leaves out marked files.
  env_.SetSetting("index", "UnicodeText", "0");
  WriteDocument("a.txt", "apple");
  WriteDocument("b.pdf", "no filter for pdf");
  WriteDocument("bom.txt", "\xEF\xBB\xBFmarked");
  std::string deep = "d";
  while (DrivePath(deep + "/x.txt").size() <= 259) deep += "/dddddddddddddddddddd";
  WriteDocument(deep + "/x.txt", "too deep");
  std::vector<std::string> lines = {
      "  without a filter for their extension: " + DrivePath("b.pdf"),
      "  text starting with a byte-order mark: " + DrivePath("bom.txt")};
#ifndef _WIN32
  // A name Windows paths cannot hold, made with the host's own call.
  std::FILE* file =
      std::fopen((platform::NativePath(env_.Path("docs")) + "/back\\slash.txt").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  lines.push_back("  with a name holding a backslash: R:\\back\\slash.txt");
  // A kernel file that passes for a text file.
  const bool kernelFile = std::filesystem::exists("/proc/version");
  if (kernelFile) {
    std::filesystem::create_symlink("/proc/version",
                                    platform::NativePath(env_.Path("docs")) + "/version.txt");
    lines.push_back("  on a kernel file system such as /proc: R:\\version.txt");
  }
#endif
  // A folder the run may not list, whoever runs the test.
  WriteDocument("locked/l.txt", "locked");
  lines.push_back("  unreadable folders: R:\\locked");
  const platform::ListingRefusal before = platform::RefuseListings(
      [](const std::string& pattern) { return pattern == "R:\\locked\\*.*"; });
  struct Restore {
    const platform::ListingRefusal& refusal;
    ~Restore() { platform::RefuseListings(refusal); }
  } restore{before};
  std::string counts =
      "1 without a filter for their extension, 1 with a path over 259 characters, 1 text "
      "starting with a byte-order mark";
#ifndef _WIN32
  counts += ", 1 with a name holding a backslash";
  if (kernelFile) counts += ", 1 on a kernel file system such as /proc";
#endif
  counts += ", 1 unreadable folders";
  Outcome got = Quorvan({"index"});
  EXPECT_EQ(got.code, 0) << got.err;
  EXPECT_TRUE(Contains(got.out, "Processed 1 documents")) << got.out;  // bom.txt is not indexed
  EXPECT_TRUE(Contains(got.out, ": " + counts)) << got.out;
  EXPECT_TRUE(Contains(got.out, " (--verbose lists them)\n")) << got.out;
  EXPECT_FALSE(Contains(got.out, "  without a filter")) << got.out;

  env_.SetSetting("debug", "inputlog", env_.Path("filter.log").c_str());
  got = Quorvan({"index", "--verbose"});
  for (const std::string& line : lines) EXPECT_TRUE(Contains(got.out, line + "\n")) << line;
  EXPECT_TRUE(Contains(got.out, "  with a path over 259 characters: " + DrivePath("d\\")))
      << got.out;
  EXPECT_TRUE(Contains(got.out, "Filter log: " + env_.Path("filter.log"))) << got.out;
}

std::string SampleBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A document its reader rejects is listed with the reader and what was wrong:
// a damaged letter stays in the catalog without words, as the word-processor
// filter enters it; a damaged workbook is left out. The filter log keeps its
// codes.
TEST_F(CliSkipTest, DocumentsTheirReaderRejectsAreListedWithTheReason) {
  const std::string letter =
      SampleBytes(std::string(QUORVAN_SAMPLE_LETTERS) + "/harbour-letter.docx");
  const std::string book = SampleBytes(std::string(QUORVAN_SAMPLE_SHEETS) + "/inventory.xlsx");
  ASSERT_FALSE(letter.empty());
  ASSERT_FALSE(book.empty());
  WriteDocument("good.docx", letter);
  WriteDocument("cut.docx", letter.substr(0, letter.size() / 2));
  WriteDocument("empty.docx", "");
  WriteDocument("cut.xlsx", book.substr(0, book.size() / 2));
  env_.SetSetting("ExtensionMap", "docx", "@word");
  env_.SetSetting("ExtensionMap", "xlsx", "@excel");
  env_.SetSetting("debug", "inputlog", env_.Path("filter.log").c_str());
#ifdef QUORVAN_WORKBOOK_SERVER
  RegisteredWorkbookServer server(env_.Path("journal.txt"));
  ASSERT_TRUE(server.registered());
#endif

  Outcome got = Quorvan({"index"});
  EXPECT_EQ(got.code, 0) << got.err;
  EXPECT_TRUE(Contains(got.out, "Processed 3 documents")) << got.out;  // the letters
  EXPECT_TRUE(Contains(got.out, "Skipped 1 files: 1 unreadable (--verbose lists them)\n"))
      << got.out;
  EXPECT_TRUE(Contains(got.out,
                       "Indexed without text: 2 documents their reader could not read (--verbose "
                       "lists them)\n"))
      << got.out;
  EXPECT_FALSE(Contains(got.out, "  unreadable")) << got.out;
  EXPECT_EQ(Hits("Brindlemoor"), 1);  // only the whole letter has words

  got = Quorvan({"index", "--verbose"});
  EXPECT_EQ(got.code, 0) << got.err;
  for (const std::string& line : {
           "  unreadable, indexed without text: " + DrivePath("cut.docx") +
               " (word-processor reader: the ZIP archive is cut short or its end is damaged)\n",
           "  unreadable, indexed without text: " + DrivePath("empty.docx") +
               " (word-processor reader: the file is empty)\n",
#ifndef QUORVAN_WORKBOOK_SERVER
           "  unreadable: " + DrivePath("cut.xlsx") +
               " (spreadsheet reader: the ZIP archive is cut short or its end is damaged)\n",
#else
           // The application's own description is not carried through COM.
           "  unreadable: " + DrivePath("cut.xlsx") +
               " (spreadsheet reader: the application failed while opening the workbook)\n",
#endif
       }) {
    EXPECT_TRUE(Contains(got.out, line)) << line << "in\n" << got.out;
  }
  EXPECT_FALSE(Contains(got.out, "good.docx")) << got.out;
  const std::string log = env_.ReadFile("filter.log");
  EXPECT_TRUE(Contains(log, "TXFilter unable to read file (Module:1 Group:10 Location:")) << log;
  EXPECT_TRUE(Contains(log, "Excelfilter: Exception at position 4(" + DrivePath("cut.xlsx")))
      << log;
}

}  // namespace
}  // namespace quorvan::test
