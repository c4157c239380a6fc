// From text files to a result page: the catalog is built by the indexer, then
// queried and rendered.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "search/SearchCatalog.h"

namespace quorvan::test {
namespace {

class EndToEndTest : public SearchCatalogTest {
 protected:
  // Keeps only the part after the last backslash of each hit's path. A path without one gives
  // npos, and npos + 1 wraps to 0, so the whole path is kept.
  std::vector<std::string> HitNames() const {
    std::vector<std::string> names;
    for (const auto& hit : core_->hits()) {
      const std::string path = hit->path;
      names.push_back(path.substr(path.find_last_of('\\') + 1));
    }
    return names;
  }
};

TEST_F(EndToEndTest, IndexedFilesAreFoundRankedAndShown) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"docs/a.txt", "The quick brown fox jumps over the lazy dog"},
      {"docs/b.txt", "A fox, a fox and another fox in the den"},
      {"docs/c.txt", "Nothing about animals here"},
      {"docs/d&e's.txt", "fox den"},
  };
  std::vector<std::string> paths;
  for (const auto& [name, text] : files) {
    env_.WriteFile(name, text);
    paths.push_back(env_.Path(name));
  }
  ASSERT_EQ(core_->BuildCatalog(paths), result::Ok);
  ASSERT_EQ(core_->Init(true), result::Ok);

  ASSERT_EQ(core_->InitSearch("FOX"), result::Ok);
  ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
  // The order follows word density: fox is 1 of 2 words in d&e's.txt, 3 of 10 in b.txt and 1 of 9
  // in a.txt. The uppercase query still matches.
  EXPECT_EQ(HitNames(), (std::vector<std::string>{"d&e's.txt", "b.txt", "a.txt"}));

  ASSERT_EQ(core_->InitSearch("fox -lazy"), result::Ok);
  ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
  EXPECT_EQ(HitNames(), (std::vector<std::string>{"d&e's.txt", "b.txt"}));

  // With a two-word window only d&e's.txt remains, where den directly follows fox; in b.txt the
  // nearest fox lies three positions before den.
  ASSERT_EQ(core_->InitSearchEx("fox den", "", 2, true, 0, 0), result::Ok);
  ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
  EXPECT_EQ(HitNames(), (std::vector<std::string>{"d&e's.txt"}));

  const std::string page = core_->CreatePageText(1);
  EXPECT_NE(page.find("Documents found :<B> 1</B>"), std::string::npos);
  EXPECT_NE(page.find("<br>fox den ....</font>"), std::string::npos);
  EXPECT_NE(page.find("Search statistics:fox(1) den(1)  - <input"), std::string::npos);
  // The file name appears HTML-escaped in the link target. In the script argument that follows,
  // its apostrophe is also escaped with a backslash.
  EXPECT_NE(page.find("docs\\d&amp;e's.txt\" target=_blank>"), std::string::npos);
  EXPECT_NE(page.find("docs/d&amp;e\\'s.txt')\" >"), std::string::npos);

  ASSERT_EQ(core_->InitSearch("fox wolf"), result::WordNotFound);
  EXPECT_STREQ(core_->wrongSearchWord(), "wolf");
}

}  // namespace
}  // namespace quorvan::test
