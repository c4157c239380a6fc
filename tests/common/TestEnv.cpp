/*
 * Sets up and tears down a scratch folder for each test and points the engine at it. The
 * constructor saves windir and QUORVAN_PREFIX, creates a freshly named folder under the system
 * temporary folder and derives root_, the Windows form the engine sees: on Windows this is the
 * folder itself with backslashes, elsewhere it is drive Q: mapped to the folder's "q" subfolder.
 * Each file helper turns a relative path into root_ plus backslashes through Path, then into a
 * host path through NativePath, so tests reach files under the same names the engine uses. The
 * destructor restores both variables and deletes the folder, ignoring errors.
 */
#include "common/TestEnv.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/Environment.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

namespace quorvan::test {
namespace fs = std::filesystem;

namespace {

// A new, empty folder under the system's temporary folder.
std::string MakeScratchFolder() {
  // The clock is mixed into the seed so that test processes started together are unlikely to draw
  // the same name.
  std::random_device seed;
  std::mt19937_64 random(seed() ^ static_cast<std::uint64_t>(
                                      std::chrono::steady_clock::now().time_since_epoch().count()));
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        base / ("quorvan-test-" + std::to_string(random() % 1000000000000ull));
    std::error_code ec;
    // create_directory returns false for a folder that already exists, so a name already taken is
    // simply drawn again, up to 100 times before giving up.
    if (fs::create_directory(candidate, ec)) return candidate.string();
  }
  throw std::runtime_error("cannot create a scratch folder under " + base.string());
}

std::string Backslashes(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

}  // namespace

TestEnv::TestEnv() {
  // The returned flags tell an unset variable from an empty one, so the destructor can delete the
  // variable instead of leaving it empty.
  hadWindir_ = platform::ReadEnvironmentVariable("windir", &savedWindir_);
  hadPrefix_ = platform::ReadEnvironmentVariable("QUORVAN_PREFIX", &savedPrefix_);
  hostRoot_ = MakeScratchFolder();
#ifdef _WIN32
  root_ = Backslashes(hostRoot_);
  // Path appends the relative part directly, so root_ must end in a backslash.
  if (root_.back() != '\\') root_ += '\\';
#else
  // The scratch folder holds a private prefix and the folder drive Q: stands for.
  const std::string drive = hostRoot_ + "/q";
  fs::create_directory(drive);
  platform::WriteEnvironmentVariable("QUORVAN_PREFIX", (hostRoot_ + "/prefix").c_str());
  const Status mapped = platform::MapDrive('q', drive);
  if (!mapped.ok()) throw std::runtime_error("cannot map drive Q: " + mapped.message());
  root_ = "Q:\\";
#endif
  // windir is pointed at root_ so the engine looks for QuorVan.ini in the scratch folder.
  platform::WriteEnvironmentVariable("windir", root_.c_str());
}

TestEnv::~TestEnv() {
  // A null value deletes a variable that was not set before the test.
  platform::WriteEnvironmentVariable("windir", hadWindir_ ? savedWindir_.c_str() : nullptr);
#ifndef _WIN32
  // Only POSIX builds set QUORVAN_PREFIX, so only they put it back.
  platform::WriteEnvironmentVariable("QUORVAN_PREFIX", hadPrefix_ ? savedPrefix_.c_str() : nullptr);
#endif
  std::error_code ec;
  // The error_code form keeps the destructor from throwing when removal fails.
  fs::remove_all(hostRoot_, ec);
}

std::string TestEnv::Path(const std::string& relative) const {
  return root_ + Backslashes(relative);
}

std::string TestEnv::settingsPath() const { return root_ + "QuorVan.ini"; }

void TestEnv::SetSetting(const char* section, const char* key, const char* value) {
  if (!platform::ProfileWriteString(section, key, value, settingsPath().c_str())) {
    throw std::runtime_error("cannot write the settings file " + settingsPath());
  }
}

std::string TestEnv::UseCatalogFolder() {
  // The folder is made before the setting names it.
  MakeFolder("catalog");
  const std::string folder = CatalogFolder();
  SetSetting("index", "Catalog", folder.c_str());
  return folder;
}

void TestEnv::WriteFile(const std::string& relative, const std::string& bytes) {
  const fs::path path = platform::NativePath(Path(relative));
  // Missing parent folders are created, so WriteFile("a/b/c.txt", ...) works in an empty scratch
  // folder.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check after the write catches both a file that failed to open and a write that failed.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string TestEnv::ReadFile(const std::string& relative) const {
  std::ifstream in(fs::path(platform::NativePath(Path(relative))), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + Path(relative));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TestEnv::Exists(const std::string& relative) const {
  std::error_code ec;
  return fs::exists(fs::path(platform::NativePath(Path(relative))), ec);
}

void TestEnv::MakeFolder(const std::string& relative) {
  fs::create_directories(fs::path(platform::NativePath(Path(relative))));
}

void TestEnv::Remove(const std::string& relative) {
  std::error_code ec;
  fs::remove_all(fs::path(platform::NativePath(Path(relative))), ec);
}

std::string TestEnv::TakeFile(const std::string& relative) {
  // A missing file gives "" here instead of the exception ReadFile would throw.
  if (!Exists(relative)) return "";
  std::string bytes = ReadFile(relative);
  Remove(relative);
  return bytes;
}

std::uint64_t TestEnv::FileSize(const std::string& relative) const {
  // Throws std::filesystem::filesystem_error when the file does not exist.
  return fs::file_size(fs::path(platform::NativePath(Path(relative))));
}

bool TestEnv::ResizeFile(const std::string& relative, std::uint64_t size) {
  std::error_code ec;
  fs::resize_file(fs::path(platform::NativePath(Path(relative))), size, ec);
  return !ec;
}

std::string TestEnv::ReadAt(const std::string& relative, std::uint64_t offset,
                            std::size_t count) const {
  std::ifstream in(fs::path(platform::NativePath(Path(relative))), std::ios::binary);
  // A file that failed to open leaves the stream failed, so the seek fails and this throws.
  if (!in.seekg(static_cast<std::streamoff>(offset))) {
    throw std::runtime_error("cannot seek in " + Path(relative));
  }
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  // The string is cut to the bytes actually read: reading 5 bytes at offset 8 of a 10-byte file
  // gives 2.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace quorvan::test
