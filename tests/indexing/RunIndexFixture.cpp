/*
 * Prepares a substituted drive R: for index-run tests. SetUp points the catalog at its own folder,
 * creates "docs", sets the indexed drives and the extension map, and then maps R: onto "docs".
 * TearDown undoes the mapping only when SetUp made it. The helpers write documents under "docs",
 * turn relative paths into drive paths, read paths back from an engine's file table, count hits
 * with a fresh searching engine, and run the full catalog check.
 */
#include "RunIndexFixture.h"

#include <cstdio>

#include "platform/DriveSubstitution.h"
#include "store/CatalogVerifier.h"

namespace quorvan::test {

void RunIndexFixture::SetUp() {
  env_.UseCatalogFolder();
  env_.MakeFolder("docs");
  env_.SetSetting("index", "drives", "R");
  env_.SetSetting("ExtensionMap", "txt", "@text");
  env_.SetSetting("ExtensionMap", "htm", "@html");
  env_.SetSetting("ExtensionMap", "html", "@html");
  const Status substituted = platform::SubstituteDrive(kRunDrive, env_.Path("docs"));
  // The flag is stored before the assertion because a failed ASSERT only returns from SetUp, and
  // TearDown still runs and reads it.
  driveReady_ = substituted.ok();
  ASSERT_TRUE(driveReady_) << substituted.message();
}

void RunIndexFixture::TearDown() {
  if (driveReady_) platform::RemoveSubstitutedDrive(kRunDrive);
}

void RunIndexFixture::WriteDocument(const std::string& relative, const std::string& text) {
  env_.WriteFile("docs/" + relative, text);
}

void RunIndexFixture::WriteNumberedDocuments(int n, const std::string& text) {
  for (int i = 0; i < n; ++i) {
    char name[16];
    // "%02d" gives f00 to f99, and larger counts widen the name, such as f100.txt, which still
    // fits the 16-byte buffer.
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    WriteDocument(name, text);
  }
}

std::string RunIndexFixture::DrivePath(const std::string& relative) {
  std::string path(1, kRunDrive);
  path.append(":\\");
  // Example: "b/d/e.txt" becomes "R:\b\d\e.txt", and an empty relative path gives the root "R:\".
  for (char c : relative) path.push_back(c == '/' ? '\\' : c);
  return path;
}

std::vector<std::string> RunIndexFixture::Registered(EngineCore& core) {
  std::vector<std::string> paths;
  FileTable* table = core.fileTable();
  // A null table gives an empty list.
  for (std::uint32_t id = 0; table != nullptr && id < table->count(); ++id) {
    const char* path = nullptr;
    table->Lookup(id, &path);
    // An id without a path still adds an entry, so the list keeps one entry per id.
    paths.push_back(path != nullptr ? path : "(none)");
  }
  return paths;
}

int RunIndexFixture::Hits(const char* word) {
  EngineCore core;
  if (result::Failed(core.Init(true))) return -2;
  const Result r = core.InitSearchEx(word, "", 0, true, 0, 0);
  // WordNotFound is tested before the general failure check, so a missing word reads -1 rather
  // than -3.
  if (r == result::WordNotFound) return -1;
  if (result::Failed(r) || result::Failed(core.ExecuteSearch())) return -3;
  return static_cast<int>(core.hitCount());
}

::testing::AssertionResult RunIndexFixture::CatalogIsSound() const {
  const CatalogReport report =
      CatalogVerifier::Verify(env_.Path("catalog\\"), CatalogVerifier::Depth::kFull);
  if (report.sound()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  if (!report.checked) failure << "not checked; ";
  if (report.absent) failure << "absent; ";
  for (const std::string& line : report.damage) failure << line << "; ";
  return failure;
}

}  // namespace quorvan::test
