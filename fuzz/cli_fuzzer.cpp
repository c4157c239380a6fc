// The quorvan tool's argument parsing on arbitrary arguments (the input cut at
// NUL bytes), run in-process against a small catalog in the scratch folder.
// Nothing may reach outside that folder: `index` (which walks drives) and
// `serve` (which listens) are left out, a drive is only ever mapped to a
// folder inside it, and the settings file and drive mappings are put back
// before every input.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "fuzz/CatalogFuzz.h"
#include "platform/Environment.h"
#include "platform/Paths.h"

namespace {

namespace fs = std::filesystem;

std::string settingsText;  // the settings file as every input finds it
fs::path dosDevices;       // the scratch prefix's drive mappings
fs::path driveQ;           // the folder drive Q: stands for
fs::path mappedFolder;     // where `drive X FOLDER` maps

void RestoreState() {
  quorvan::fuzz::Env().WriteFile("QuorVan.ini", settingsText);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dosDevices, ec)) {
    if (entry.path().filename() != "q:") fs::remove_all(entry.path(), ec);
  }
  if (!quorvan::platform::MapDrive('q', driveQ.string()).ok()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace quorvan;
  fuzz::UseFuzzCatalogFolder();
  fuzz::Env().SetSetting("index", "drives", "Q");
  if (!fuzz::BuildSmallCatalog()) std::abort();
  fuzz::Env().MakeFolder("mapped");
  settingsText = fuzz::Env().ReadFile("QuorVan.ini");
  std::string prefix;
  if (!platform::ReadEnvironmentVariable("QUORVAN_PREFIX", &prefix)) std::abort();
  dosDevices = fs::path(prefix) / "dosdevices";
  driveQ = fs::path(platform::NativePath("Q:\\"));
  driveQ = fs::canonical(driveQ);
  mappedFolder = driveQ / "mapped";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan;
  std::vector<std::string> args;
  if (size > 0) {
    for (std::string& arg : fuzz::SplitAt(fuzz::AsText(data, size), std::string(1, '\0'), 64)) {
      args.push_back(std::move(arg));
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "index" || args[i] == "serve") return 0;
    if (args[i] == "drive" && i != 0) return 0;
  }
  if (!args.empty() && args[0] == "drive") {
    for (std::size_t i = 2; i < args.size(); ++i) args[i] = mappedFolder.string();
  }
  RestoreState();
  std::ostringstream out, err;
  std::istringstream in;
  std::atomic<bool> interrupted{false};
  cli::CliIo io{out, err, in};
  io.interrupted = &interrupted;
  cli::RunQuorvan(args, io);
  return 0;
}
