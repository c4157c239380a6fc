// The catalog and the result pages of a generated corpus, pinned by their
// SHA-256 sums. The corpus (a few thousand text and HTML documents, Zipf word
// frequencies, mixed case, folded high bytes, numbers, CR LF, control bytes,
// tags and entities) comes from a fixed pseudo-random sequence, and the growth
// steps are the smallest the settings allow, so the dictionary, file table and
// word index all run their growth paths. Any change in how a catalog is built
// or searched that alters a single byte fails here.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Sha256.h"
#include "common/TestEnv.h"
#include "core/EngineCore.h"

namespace quorvan {
namespace {

// A fixed sequence (xorshift64*), the same on every platform and library.
class Sequence {
 public:
  std::uint32_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

constexpr std::uint32_t kDocuments = 3000;
constexpr std::uint32_t kVocabulary = 24000;

std::vector<std::string> MakeVocabulary(Sequence& random) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const unsigned char kHigh[] = {0xC9, 0xE9, 0xD1, 0xE8, 0xDC, 0xFC, 0x98, 0xFF, 0xB5};
  std::vector<std::string> words;
  words.reserve(kVocabulary);
  for (std::uint32_t i = 0; i < kVocabulary; ++i) {
    std::string word;
    if (i % 97 == 5) {
      word = std::to_string(random.Next() % 100000);  // a number
    } else {
      const std::uint32_t length = 2 + random.Below(random.Below(4) == 0 ? 24 : 9);
      for (std::uint32_t k = 0; k < length; ++k) {
        const std::uint32_t pick = random.Below(40);
        if (pick == 0) {
          word += static_cast<char>(kHigh[random.Below(sizeof kHigh)]);
        } else if (pick < 4) {
          word += kLetters[26 + random.Below(26)];
        } else {
          word += kLetters[random.Below(26)];
        }
      }
    }
    words.push_back(word);
  }
  return words;
}

// A word of Zipf-like rank: low ranks are common.
const std::string& PickWord(Sequence& random, const std::vector<std::string>& words) {
  const double u = (random.Next() + 0.5) / 4294967296.0;
  auto rank = static_cast<std::uint32_t>(std::pow(static_cast<double>(words.size()), u)) - 1;
  if (rank >= words.size()) rank = static_cast<std::uint32_t>(words.size()) - 1;
  return words[rank];
}

std::string MakeDocument(Sequence& random, const std::vector<std::string>& words, bool html) {
  static const char* const kSeparators[] = {" ",  " ",  " ",  ", ", ". ", "\r\n",
                                            "\n", "\t", " (", ") ", "; ", "\x01"};
  std::string text = html ? "<html><head><title>t</title></head><body><p>" : "";
  const std::uint32_t tokens = 5 + random.Below(random.Below(8) == 0 ? 1500 : 300);
  for (std::uint32_t t = 0; t < tokens; ++t) {
    text += PickWord(random, words);
    if (html && random.Below(25) == 0) {
      text += random.Below(2) == 0 ? " &amp; " : "</p>\r\n<p class=\"x\">";
    } else {
      text += kSeparators[random.Below(std::size(kSeparators))];
    }
  }
  if (!html && random.Below(50) == 0)
    text +=
        "\x1A"
        "after the end";
  if (html) text += "</p></body></html>";
  return text;
}

std::string FileSums(test::TestEnv& env) {
  static const char* const kFiles[] = {"DictRoot.bin",  "DictWords.bin", "FileMap.bin",
                                       "FileNames.bin", "WordMap.bin",   "WordPos.bin"};
  std::string sums;
  for (const char* name : kFiles) {
    sums += name;
    sums += ' ';
    sums += test::Sha256Hex(env.ReadFile(std::string("catalog/") + name));
    sums += '\n';
  }
  return sums;
}

std::string Upper(std::string word) {
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return word;
}

// The page with its one varying field, the search time, made constant.
std::string StablePage(std::string page) {
  const std::string label = "time: ";
  const std::size_t at = page.find(label);
  if (at != std::string::npos) {
    std::size_t end = at + label.size();
    while (end < page.size() && (page[end] == '.' || (page[end] >= '0' && page[end] <= '9'))) ++end;
    page.replace(at + label.size(), end - at - label.size(), "T");
  }
  return page;
}

#ifdef _WIN32
// The lines of `sums` without what depends on the documents' paths: the file
// table's lines (`files`) or each line's last field, the page's sum (pages).
std::string WithoutPaths(const std::string& sums, bool files) {
  std::string kept;
  std::size_t start = 0;
  while (start < sums.size()) {
    std::size_t end = sums.find('\n', start);
    if (end == std::string::npos) end = sums.size();
    std::string line = sums.substr(start, end - start);
    start = end + 1;
    if (files) {
      if (line.rfind("FileMap.bin", 0) == 0 || line.rfind("FileNames.bin", 0) == 0) continue;
    } else if (const std::size_t blank = line.rfind(' '); blank != std::string::npos) {
      line.erase(blank);
    }
    kept += line + '\n';
  }
  return kept;
}
#endif

TEST(GoldenCatalogTest, GeneratedCorpusGivesTheRecordedFilesAndPages) {
  test::TestEnv env;
  env.UseCatalogFolder();
  env.SetSetting("WordMap", "init", "1");
  env.SetSetting("WordMap", "grow", "1");
  env.SetSetting("WordPos", "init", "1");
  env.SetSetting("WordPos", "grow", "1");
  env.SetSetting("output", "HitsPerPage", "40");
  env.SetSetting("output", "HitPages", "50");
  env.SetSetting("Divisions", "Head", "0 20");
  // The corpus is Windows-1252 text read as its bytes, on every platform. Read
  // as UTF-8 it would differ: a few of its words hold byte pairs that happen to
  // be valid UTF-8 (0xC9 0xB5 is U+0275), which decode into one blank.
  env.SetSetting("index", "UnicodeText", "0");

  Sequence random;
  const std::vector<std::string> words = MakeVocabulary(random);
  std::vector<std::string> paths;
  for (std::uint32_t d = 0; d < kDocuments; ++d) {
    const bool html = d % 3 == 2;
    const std::string relative =
        "docs/" + std::to_string(d % 40) + "/doc" + std::to_string(d) + (html ? ".htm" : ".txt");
    env.WriteFile(relative, MakeDocument(random, words, html));
    paths.push_back(env.Path(relative));
  }

  {
    EngineCore core;
    ASSERT_EQ(core.BuildCatalog(paths), result::Ok);
  }
  const std::string files = FileSums(env);
  // The corpus is large enough for every growth path: more than one root
  // block of the dictionary, and word index files grown past their first megabyte.
  EXPECT_GT(env.FileSize("catalog/DictRoot.bin"), sizeof(DictRootBlock));
  EXPECT_GT(env.FileSize("catalog/WordMap.bin"), 1048576u);
  EXPECT_GT(env.FileSize("catalog/WordPos.bin"), 1048576u);

  // Queries over the recorded catalog: common and rare words, ANDs, an
  // excluded word, word windows both ways, a division, folded spellings.
  struct Search {
    std::string query;
    const char* where;
    std::uint32_t distance;
    bool maxDistance;
    std::int32_t page;
  };
  const std::vector<Search> searches = {
      {words[0], "", 0, true, 1},
      {words[0], "", 0, true, 3},
      {words[1] + " " + words[2], "", 0, true, 1},
      {words[1] + " " + words[3] + " " + words[5], "", 0, true, 1},
      {words[2] + " -" + words[0], "", 0, true, 1},
      {words[0] + " " + words[4], "", 5, true, 1},
      {words[0] + " " + words[4], "", 5, false, 2},
      {words[3], "Head", 0, true, 1},
      {words[700], "", 0, true, 1},
      {words[9000], "", 0, true, 1},
      {words[101], "", 0, true, 1},
      {Upper(words[1]) + " " + Upper(words[6]), "", 0, true, 1},
  };
  std::string pages;
  {
    EngineCore core;
    ASSERT_EQ(core.Init(true), result::Ok);
    for (const Search& s : searches) {
      const Result setup =
          core.InitSearchEx(s.query.c_str(), s.where, s.distance, s.maxDistance, 0, 0);
      pages += std::to_string(static_cast<long>(setup)) + ' ';
      if (setup == result::Ok) {
        EXPECT_EQ(core.ExecuteSearch(), result::Ok) << s.query;
        pages += std::to_string(core.hitCount()) + ' ';
        std::string ranked;  // every hit in rank order, with its word counts
        for (const auto& hit : core.hits()) {
          ranked += std::to_string(hit->record->documentId);
          for (std::uint32_t k = 0; k < core.queryWordCount(); ++k) {
            ranked += ',' + std::to_string(hit->counts[k]);
          }
          ranked += ' ';
        }
        pages += test::Sha256Hex(ranked) + ' ';
        pages += test::Sha256Hex(StablePage(core.CreatePageText(s.page)));
      }
      pages += '\n';
    }
  }

  // Recorded from the engine as it was before any of its speed-ups.
  const char* const kRecordedFiles =
      "DictRoot.bin ab6950322053bf59d743cae440a2d91ac91004639d52526ad5b56cb299dbfe08\n"
      "DictWords.bin afa9d003e10187d34ad479dbb85a9db0bb76fca06c1d2055dc40d0fd05dd5808\n"
      "FileMap.bin 4e549576ba5f5426dd9506e960439452bfa73c432b8b561b6e71c0e8102f8764\n"
      "FileNames.bin f1b47d3a2213ecd4cf4577413b895172f047f7ad1f91ad4ce37e8b97ed0960f7\n"
      "WordMap.bin 4653bcc33f9fcebb1f7f4d954ac9037cd31586fea44e40595c4b8934e2109777\n"
      "WordPos.bin 7c588037087a993216797a669fab39e8ed2b4f6507216d996384487ab6afcada\n";
  const char* const kRecordedPages =
      "0 2000 7f3ce83966bc28e970c33f0ca03cc116a4ea844c80b27557f5987068b3aeff20 "
      "4b2096c1ba271a7dcced2001b1464a485fcd2d15abc567358c4316a87d3f25c9\n"
      "0 2000 7f3ce83966bc28e970c33f0ca03cc116a4ea844c80b27557f5987068b3aeff20 "
      "91ccb1b84a62dcc201c942ae1a60c17e8b79fbf1fda7a9f31c5b9673dd77d5af\n"
      "0 2000 285f04a7e9050ec0eceabdf6525469d604c14f165be80b6962345146f98261c4 "
      "09c39d33ba303864f91c468e8c591e3141fcebe67c6911de770c5b960dc075c3\n"
      "0 2000 c286877542bb2ee2cd4cfc88eaf8d2b5014d8dc874052844a7b8df87138b4138 "
      "97c00d9f4b90e949cf24590bacf6362380034857340febd95a17baec8ef72710\n"
      "0 31 24a408739a44113ace10428c563486c739365f6d30b2336c722a045b1118c3ca "
      "d366cd76e87afaec41728cdbe35cfe1791475c227ac6ca77a20e99a6ce6392c7\n"
      "0 1976 850b1cd9b39e7d00231879385ce6315a7fb3b001c47a8f5235f74f6826fb429a "
      "d6eb9197b0c3e9dacf540f50f785ba67501cc9f26b2e56276f068a2d7d26468a\n"
      "0 738 fc11dc482a5ecffdbcf57c500cb168dc2707eba5004b839b70b46116323db913 "
      "bcc2d25f2178aaea545ec218983313bd693f51e9d3ebd81ca64574698e0a3372\n"
      "0 1527 d4ebd7f4216eb10887668aa997121f2e8adad31162dfa2efec8e7a34577b551a "
      "f8a83b271fcef38ee05539e5de23648ad9db5bc148522c34abf735927874368e\n"
      "0 77 f9f410ce7292a415d24fa1aa1e86489524fc9a728ea124d2f702f9b32292f25e "
      "fe25c94f92dacd53afee91d35e4db9de5e27269f7ed258f417bddea238119d27\n"
      "0 21 690ebe153d2cf444a038a0579246ba8a452fc3aaa121bcae8686fb314a613044 "
      "b4e2d0b58eaac1d6149aa4d9c0cc431fd8e32c245e04cfd783ab8a8a00084a7b\n"
      "0 499 b3cd6a35013730a7b0dea9b1e4e04a8995798b1ecee9c7e6b571de84c4bc2734 "
      "ac4f13ae3aca728e827e42c7d913abf43c3a32cf3cea5cf4d8de9855d8509e95\n"
      "0 2000 590b68df654a77fed9ce1d8168d4cc21698ccfc8d7a43d05ee0461976b4edd1d "
      "a21f95b8939b4f802eb2dce1c613466d6aa79c8370c86e98615f02e47d2f60b9\n";
#ifdef _WIN32
  // The sums were recorded where the corpus sits at a fixed Windows path (a
  // mapped drive); on Windows it lies under the temporary folder, a different
  // path on every run. The file table and the pages hold that path, so only
  // the path-free parts are compared there: dictionary, word index, hits.
  EXPECT_EQ(WithoutPaths(files, true), WithoutPaths(kRecordedFiles, true));
  EXPECT_EQ(WithoutPaths(pages, false), WithoutPaths(kRecordedPages, false));
#else
  EXPECT_EQ(files, kRecordedFiles);
  EXPECT_EQ(pages, kRecordedPages);
#endif
}

}  // namespace
}  // namespace quorvan
