/*
 * Tests the excerpt, or snippet, that the command line shows for a document that matches a search,
 * checking its kind, its text and its marks. Each snippet is made in one of two ways: SnippetMaker
 * reads one file directly, or SnippetsOfHits runs over the hits of a SearchRun against the catalog
 * that the fixture indexed. Marks are byte ranges into the snippet text. Marked renders them as
 * one bracketed string, so a single comparison checks them all. The later tests cover the
 * snippet's length and read bounds, filtered formats, documents changed or gone since the build,
 * unreadable documents, and conversion to UTF-8 and terminal text.
 */
#include "cli/Snippet.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <fstream>
#include <map>
#include <sstream>

#include "CliRun.h"
#include "RunIndexFixture.h"
#include "cli/SearchRun.h"
#include "cli/TerminalText.h"
#include "common/WordRecall.h"
#include "platform/DirectorySearch.h"
#include "platform/Paths.h"

namespace quorvan::test {
namespace {

using cli::Snippet;
using cli::SnippetLimits;
using cli::SnippetMark;
using Kind = Snippet::Kind;

// At 10,000,000 units per second, one unit is 100 nanoseconds.
constexpr std::uint64_t kOneSecond = 10'000'000;  // in file-time units

class SnippetTest : public RunIndexFixture {
 protected:
  // The snippet of `text` as a text document, with no record to compare.
  Snippet OfText(const std::string& text, const std::vector<std::string>& words,
                 SnippetLimits limits = {}) {
    WriteDocument("t.txt", text);
    // The second argument is a build time. ADocumentChangedOrGoneSinceTheBuildSaysSo passes the
    // catalog's build time there, while this helper passes zero.
    cli::SnippetMaker maker(words, 0, limits);
    return maker.Make(DrivePath("t.txt"), kFilterText, nullptr);
  }

  // The snippet of every hit of `words` in the built catalog, by path.
  static std::map<std::string, Snippet> OfHits(std::vector<std::string> words) {
    std::map<std::string, Snippet> byPath;
    cli::SearchQuery query;
    query.words = std::move(words);
    cli::SearchRun run(std::move(query));
    EXPECT_TRUE(run.Run().ok());
    // Snippets are asked for hits 0 through the last one. The result comes back in hit order, so
    // index i below pairs each snippet with its hit's path.
    const std::vector<Snippet> snippets = cli::SnippetsOfHits(run, 0, run.hits().size());
    EXPECT_EQ(snippets.size(), run.hits().size());
    for (std::size_t i = 0; i < snippets.size(); ++i) byPath[run.hits()[i]->path] = snippets[i];
    return byPath;
  }

  // Each mark is a half-open [begin, end) byte range, cut out of the text and wrapped in brackets.
  // For example, mark {0, 5} on "Apple pie" gives "[Apple]", and a snippet with no marks gives an
  // empty string.
  static std::string Marked(const Snippet& snippet) {
    std::string shown;
    for (const SnippetMark& mark : snippet.marks) {
      shown += "[" + snippet.text.substr(mark.begin, mark.end - mark.begin) + "]";
    }
    return shown;
  }
};

TEST_F(SnippetTest, TheLineAroundTheFirstWordWithEveryOccurrenceMarked) {
  const std::string tenBefore = "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> words;
    std::string line;
    std::string marked;
  };
  // In "ten tokens before it", only the ten tokens w3 to w12 stay in front of the word, so w1 and
  // w2 are dropped. In "every word", the leading "(" is left out and "pineapple" stays unmarked,
  // which shows that only whole words match. In the code page case, the query "CAF\xC9" matches
  // "caf\xE9" in the single-byte text without regard to case.
  const std::vector<Case> cases = {
      {"at the start", "Apple pie is sweet", {"apple"}, "Apple pie is sweet", "[Apple]"},
      {"at the end, no separator after it",
       "we ate an APPLE",
       {"apple"},
       "we ate an APPLE",
       "[APPLE]"},
      {"ten tokens before it",
       tenBefore + " target and the rest",
       {"target"},
       "w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 target and the rest",
       "[target]"},
      {"every word of the query, cased as written",
       "(Pear), apple; PEAR and pineapple.",
       {"apple", "pear"},
       "Pear), apple; PEAR and pineapple.",
       "[Pear][apple][PEAR]"},
      {"runs of blanks made one", "a   \n\t  apple  \r\n  b  ", {"apple"}, "a apple b", "[apple]"},
      {"a word of the code page",
       "Le caf\xE9 au lait",
       {"CAF\xC9"},
       "Le caf\xE9 au lait",
       "[caf\xE9]"},
      {"numbers are words too", "total 4711 items", {"4711"}, "total 4711 items", "[4711]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Snippet got = OfText(c.text, c.words);
    EXPECT_EQ(got.kind, Kind::kFound) << got.text;
    EXPECT_EQ(got.text, c.line);
    EXPECT_EQ(Marked(got), c.marked);
  }
}

// The shown line is at most 200 bytes. Requiring more than 180 bytes shows that the cut falls at
// the last word boundary before the limit, not far short of it.
TEST_F(SnippetTest, ALongLineIsCutBeforeAWordNeverInsideOne) {
  std::string after;
  for (int i = 0; i < 100; ++i) after += " word" + std::to_string(i);
  const Snippet got = OfText("start harbour" + after, {"harbour"});
  ASSERT_EQ(got.kind, Kind::kFound);
  EXPECT_LE(got.text.size(), 200u);
  EXPECT_GT(got.text.size(), 180u);
  // An rfind with position 0 only matches at the start, so this checks that the text begins with
  // the word and its first context.
  EXPECT_EQ(got.text.rfind("start harbour word0 word1 ", 0), 0u) << got.text;
  const std::string lastWord = got.text.substr(got.text.rfind(' ') + 1);
  // The last shown token must appear in `after` between spaces, which proves it was not cut in the
  // middle.
  EXPECT_NE(after.find(" " + lastWord + " "), std::string::npos) << lastWord;  // a whole word

  // Context before the word reaches back at most half a line.
  const std::string longBefore(150, 'x');
  // The 150-byte run of x is longer than the half line allowed before the word. It is dropped
  // whole rather than cut, so the snippet starts at "near".
  const Snippet far = OfText(longBefore + " near harbour end", {"harbour"});
  EXPECT_EQ(far.text, "near harbour end");
  // A word longer than a line is shown cut, and marked.
  const std::string giant = "harbour" + std::string(300, 'z');
  // The giant word is 307 bytes. Its first 200 bytes fill the snippet, and the single mark {0,
  // 200} covers all of that text.
  const Snippet cut = OfText("a " + giant + " b", {giant});
  EXPECT_EQ(cut.text, giant.substr(0, 200));
  EXPECT_EQ(cut.marks, (std::vector<SnippetMark>{{0, 200}}));
}

TEST_F(SnippetTest, TheReadingStopsAtItsBounds) {
  // The word lies after 100 KB of other text, in one long line.
  std::string filler;
  while (filler.size() < 100 * 1024) filler += "lorem ipsum dolor ";
  const std::string text = filler + "harbour";
  SnippetLimits bytes;
  bytes.maxTextBytes = 16 * 1024;
  // With a byte bound, the not-found text names the bound: 16384 bytes here.
  Snippet got = OfText(text, {"harbour"}, bytes);
  EXPECT_EQ(got.kind, Kind::kNotFound);
  EXPECT_EQ(got.text, "the words were not found in the first 16384 bytes of its text");
  SnippetLimits reads;
  reads.maxReads = 2;
  // Two reads give the same 16384-byte message as the byte bound of 16 * 1024 does.
  got = OfText(text, {"harbour"}, reads);
  EXPECT_EQ(got.kind, Kind::kNotFound);
  EXPECT_EQ(got.text, "the words were not found in the first 16384 bytes of its text");
  // The default bounds reach it; a text that ends without it says so.
  got = OfText(text, {"harbour"});
  EXPECT_EQ(got.kind, Kind::kFound);
  EXPECT_EQ(Marked(got), "[harbour]");
  // This text ends inside the default bounds without the word, so the generic kSnippetNotFound
  // text is given instead of a bound.
  got = OfText(filler, {"harbour"});
  EXPECT_EQ(got.kind, Kind::kNotFound);
  EXPECT_EQ(got.text, cli::kSnippetNotFound);
}

TEST_F(SnippetTest, HtmlAndOfficeDocumentsAreReadThroughTheirFilters) {
  WriteDocument("page.html",
                "<html><head><title>Moorings</title><style>p{}</style></head><body><p>The "
                "<b>harbour</b> boats &amp; the quay</p></body></html>");
  WriteDocument("letter.docx",
                test::FileBytes(std::string(QUORVAN_SAMPLE_LETTERS) + "/harbour-letter.docx"));
  // This maps the docx extension to the word filter, so the index and the snippets read the letter
  // through it.
  env_.SetSetting("ExtensionMap", "docx", "@word");
  ASSERT_EQ(Quorvan({"index"}).code, 0);

  std::map<std::string, Snippet> got = OfHits({"harbour"});
  ASSERT_EQ(got.count(DrivePath("page.html")), 1u);
  const Snippet& page = got[DrivePath("page.html")];
  EXPECT_EQ(page.kind, Kind::kFound) << page.text;
  EXPECT_NE(page.text.find("The harbour boats"), std::string::npos) << page.text;
  // No '<' in the snippet shows that the HTML filter stripped the tags. The &amp; entity lies
  // beyond the checked words.
  EXPECT_EQ(page.text.find('<'), std::string::npos) << page.text;  // no markup
  EXPECT_EQ(Marked(page), "[harbour]");

  got = OfHits({"brindlemoor"});
  ASSERT_EQ(got.count(DrivePath("letter.docx")), 1u);
  const Snippet& letter = got[DrivePath("letter.docx")];
  EXPECT_EQ(letter.kind, Kind::kFound) << letter.text;
  ASSERT_FALSE(letter.marks.empty());
  std::string word =
      letter.text.substr(letter.marks[0].begin, letter.marks[0].end - letter.marks[0].begin);
  // The letter's casing is not fixed by the test, so the marked word is compared in lower case.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(word, "brindlemoor");
}

TEST_F(SnippetTest, ADocumentChangedOrGoneSinceTheBuildSaysSo) {
  // The text is 231 bytes long. Its first 200 bytes stay the same when " more" is appended, so
  // only the token count can reveal that change.
  const std::string text = "apple " + std::string(60, 'k') + " " + std::string(160, 'm') + " end";
  WriteDocument("later.txt", "apple written after the build");
  WriteDocument("edited.txt", "apple and pear");
  WriteDocument("longer.txt", text);
  WriteDocument("gone.txt", "apple that goes");
  WriteDocument("folder.txt", "apple that becomes a folder");
  WriteDocument("same.txt", "apple as it was");
  ASSERT_EQ(Quorvan({"index"}).code, 0);
  const std::uint64_t built = cli::CatalogBuildTime();
  ASSERT_NE(built, 0u);
  const auto setWritten = [](const std::string& path, std::uint64_t time) {
    ASSERT_TRUE(platform::SetLastWriteTime(path, time)) << path;
  };

  // Written after the build.
  setWritten(DrivePath("later.txt"), built + kOneSecond);
  // Rewritten with its old time: the excerpt tells.
  WriteDocument("edited.txt", "apple and plum");
  // The write time is put back before the build, so only the changed excerpt can show the edit.
  setWritten(DrivePath("edited.txt"), built - kOneSecond);
  // The same first 200 bytes, one more token after them: the count tells.
  WriteDocument("longer.txt", text + " more");
  setWritten(DrivePath("longer.txt"), built - kOneSecond);
  // same.txt is also dated before the build, which makes it the control case that must still be
  // found.
  setWritten(DrivePath("same.txt"), built - kOneSecond);

  std::map<std::string, Snippet> got = OfHits({"apple"});
  const std::map<std::string, std::pair<Kind, std::string>> expected = {
      {"later.txt", {Kind::kChanged, "changed since the catalog was built"}},
      {"edited.txt", {Kind::kChanged, "changed since the catalog was built"}},
      {"longer.txt", {Kind::kChanged, "changed since the catalog was built"}},
      {"same.txt", {Kind::kFound, "apple as it was"}},
  };
  for (const auto& [name, want] : expected) {
    SCOPED_TRACE(name);
    ASSERT_EQ(got.count(DrivePath(name)), 1u);
    EXPECT_EQ(got[DrivePath(name)].kind, want.first);
    EXPECT_EQ(got[DrivePath(name)].text, want.second);
    // A snippet that is not kFound carries a fixed message, so it has no marks.
    if (want.first != Kind::kFound) {
      EXPECT_TRUE(got[DrivePath(name)].marks.empty());
    }
  }

  // A search leaves out the documents that are gone; one that goes before
  // its snippet is read, or gives way to a folder or a pipe (which would
  // hold an open until a writer came), is no longer there.
  env_.Remove("docs/gone.txt");
  env_.Remove("docs/folder.txt");
  // A folder now stands at the document's path. Making a snippet there must report it gone, not
  // try to read it.
  env_.MakeFolder("docs/folder.txt");
  std::vector<std::string> notThere = {"gone.txt", "folder.txt"};
#ifndef _WIN32
  // A FIFO at the path would block an open for reading until a writer appeared, so the maker must
  // treat it as not there instead of waiting.
  ASSERT_EQ(::mkfifo(platform::NativePath(DrivePath("pipe.txt")).c_str(), 0600), 0);
  notThere.push_back("pipe.txt");
#endif
  // This maker is given the catalog build time, unlike the zero passed by OfText.
  cli::SnippetMaker maker({"apple"}, built);
  for (const std::string& name : notThere) {
    const Snippet gone = maker.Make(DrivePath(name), kFilterText, nullptr);
    EXPECT_EQ(gone.kind, Kind::kVanished) << name;
    EXPECT_EQ(gone.text, "no longer there") << name;
  }
}

TEST_F(SnippetTest, ADamagedDocumentCouldNotBeRead) {
  WriteDocument("broken.docx", "PK\x03\x04 this is no archive at all");
  WriteDocument("letter.docx",
                test::FileBytes(std::string(QUORVAN_SAMPLE_LETTERS) + "/harbour-letter.docx"));
  cli::SnippetMaker maker({"brindlemoor"}, 0);
  // The file claims the word filter's format but holds no valid archive, so the filter fails and
  // the snippet is kUnreadable with a reason after the prefix.
  const Snippet broken = maker.Make(DrivePath("broken.docx"), kFilterWord, nullptr);
  EXPECT_EQ(broken.kind, Kind::kUnreadable);
  EXPECT_EQ(broken.text.rfind("could not be read: ", 0), 0u) << broken.text;
  // The same maker (and filter) reads the next document.
  const Snippet letter = maker.Make(DrivePath("letter.docx"), kFilterWord, nullptr);
  EXPECT_EQ(letter.kind, Kind::kFound) << letter.text;
  // kFilterNone names no filter, so the snippet is unreadable whatever the file holds.
  const Snippet none = maker.Make(DrivePath("letter.docx"), kFilterNone, nullptr);
  EXPECT_EQ(none.kind, Kind::kUnreadable);
  EXPECT_EQ(none.text, "could not be read: no filter reads its kind of file");
}

TEST_F(SnippetTest, MarksFollowTheTextIntoUtf8AndTheTerminal) {
  Snippet snippet;
  snippet.kind = Kind::kFound;
  snippet.text = "caf\xE9 \x93quoted\x94 apple";  // Windows-1252
  // Mark {0, 4} covers "caf\xE9" and mark {14, 19} covers "apple", counted over the single-byte
  // text.
  snippet.marks = {{0, 4}, {14, 19}};
  // In UTF-8, \xE9 becomes two bytes and each quote becomes three. The first mark therefore grows
  // to {0, 5}, and the second moves by 1 + 2 + 2 to {19, 24}.
  const cli::Utf8Snippet utf8 = cli::SnippetAsUtf8(snippet);
  EXPECT_EQ(utf8.text, "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D apple");
  ASSERT_EQ(utf8.marks.size(), 2u);
  EXPECT_EQ(utf8.text.substr(utf8.marks[0].begin, utf8.marks[0].end - utf8.marks[0].begin),
            "caf\xC3\xA9");
  EXPECT_EQ(utf8.text.substr(utf8.marks[1].begin, utf8.marks[1].end - utf8.marks[1].begin),
            "apple");

  // The terminal's text is TerminalText's, the marked words between the
  // highlight's start and end.
  std::string plain, highlighted;
  cli::AppendTerminalSnippet(plain, snippet, false);
  cli::AppendTerminalSnippet(highlighted, snippet, true);
  EXPECT_EQ(plain, cli::TerminalText(snippet.text));
  // ESC[1;7m turns on bold and reverse video, and ESC[0m resets. Only the marked ranges sit
  // between them, and every piece passes through TerminalText.
  EXPECT_EQ(highlighted, "\x1b[1;7m" + cli::TerminalText("caf\xE9") + "\x1b[0m " +
                             cli::TerminalText("\x93quoted\x94") + " \x1b[1;7mapple\x1b[0m");
}

}  // namespace
}  // namespace quorvan::test
