// One catalog operation works in one folder: the catalog folder is read from
// the settings when the catalog is initialised, and a change of the setting
// afterwards (another shell's `quorvan config set`) takes effect at the next
// Init, never halfway through a build or a search.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/OneWordDocument.h"
#include "common/TestEnv.h"
#include "store/Catalog.h"
#include "store/CatalogFiles.h"

namespace quorvan {
namespace {

class CatalogFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first_ = env_.UseCatalogFolder();
    env_.MakeFolder("second");
    second_ = env_.Path("second\\");
    env_.SetSetting("WordMap", "init", "1");
    env_.SetSetting("WordPos", "init", "1");
  }

  // The catalog files and staging files in `relativeFolder`.
  std::vector<std::string> FilesIn(const std::string& relativeFolder) const {
    std::vector<std::string> present;
    for (const char* name : catalog_files::kAll) {
      for (const std::string& file : {std::string(name), std::string(name) + kStagingSuffix}) {
        if (env_.Exists(relativeFolder + "/" + file)) present.push_back(file);
      }
    }
    return present;
  }

  test::TestEnv env_;
  std::string first_;
  std::string second_;
};

TEST_F(CatalogFolderTest, ABuildSavesIntoTheFolderItStartedInAfterTheSettingChanges) {
  {
    Catalog catalog;
    ASSERT_EQ(catalog.Init(false), result::Ok);
    test::AddOneWordDocument(catalog, "C:\\docs\\a.txt", "alpha", 0);
    env_.SetSetting("index", "Catalog", second_.c_str());
    EXPECT_EQ(catalog.Save(), result::Ok);
  }
  EXPECT_EQ(FilesIn("catalog").size(), catalog_files::kAll.size());
  EXPECT_TRUE(FilesIn("second").empty());

  // The next operation uses the folder now set; the first catalog is as saved.
  env_.SetSetting("index", "Catalog", first_.c_str());
  Catalog reader;
  ASSERT_EQ(reader.Init(true), result::Ok);
  EXPECT_EQ(reader.fileTable()->count(), 1u);
  const DictEntry* entry = reader.dictionary()->FindOrInsert("alpha", HashWord("alpha"), false);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->occurrenceCount, 1u);
}

}  // namespace
}  // namespace quorvan
