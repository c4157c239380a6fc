#pragma once
// A scratch environment for one test, the same on POSIX and under Wine:
//   - a fresh folder, reachable by the engine through a Windows path;
//   - the settings file QuorVan.ini inside it ("windir" points there);
//   - on POSIX a private prefix ($QUORVAN_PREFIX) with drive Q: mapped to the
//     folder, so the engine's Windows paths resolve; on Windows the folder is
//     a fresh folder under %TEMP% and paths are used as they are.
// The destructor removes the folder and restores the environment.

#include <cstdint>
#include <string>

namespace quorvan::test {

class TestEnv {
 public:
  TestEnv();
  ~TestEnv();
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;

  // Windows path of the scratch folder, ending in '\' ("Q:\" on POSIX).
  const std::string& root() const { return root_; }
  // root() + relative ('/' in `relative` becomes '\').
  std::string Path(const std::string& relative) const;
  // The settings file the engine will read.
  std::string settingsPath() const;

  // Writes a settings value (null value deletes the key).
  void SetSetting(const char* section, const char* key, const char* value);
  // Points "index"/"Catalog" at root + "catalog\", creates that folder and
  // returns its Windows path (ending in '\').
  std::string UseCatalogFolder();
  // The folder UseCatalogFolder points the settings at, for the stores that
  // are handed their folder.
  std::string CatalogFolder() const { return Path("catalog\\"); }

  // Files under the scratch folder, addressed by relative path; folders are
  // created as needed. Contents are raw bytes.
  void WriteFile(const std::string& relative, const std::string& bytes);
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeFolder(const std::string& relative);
  void Remove(const std::string& relative);
  // The file's bytes, then the file is removed; "" when there is none (a
  // log read this way shows only what was written since the last take).
  std::string TakeFile(const std::string& relative);
  std::uint64_t FileSize(const std::string& relative) const;
  // Sets an existing file's size; a larger size adds zero bytes, which most
  // file systems store as a hole (a sparse file). False when the file system
  // refuses the size.
  bool ResizeFile(const std::string& relative, std::uint64_t size);
  // `count` bytes of the file from byte `offset` on (fewer at its end).
  std::string ReadAt(const std::string& relative, std::uint64_t offset, std::size_t count) const;

 private:
  std::string root_;      // Windows path of the scratch folder
  std::string hostRoot_;  // the same folder as this platform's path
  std::string savedWindir_;
  bool hadWindir_ = false;
  std::string savedPrefix_;
  bool hadPrefix_ = false;
};

}  // namespace quorvan::test
