// The settings reader on arbitrary INI text: every section and key it lists
// is read back (as text, as a number, as a key list), the readers built on it
// run (catalog folder, extension map, divisions), and one value is written
// and must then read back as written.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filters/ExtensionMap.h"
#include "fuzz/FuzzEnv.h"
#include "platform/Profile.h"
#include "search/Division.h"
#include "settings/SettingsFile.h"

namespace {

// The NUL-separated names of a list read, each once.
std::vector<std::string> Names(const char* buffer, std::uint32_t length) {
  std::vector<std::string> names;
  for (std::uint32_t at = 0; at < length;) {
    const std::size_t n = std::strlen(buffer + at);
    names.emplace_back(buffer + at, n);
    at += static_cast<std::uint32_t>(n) + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan;
  auto& env = fuzz::Env();
  const std::string ini = env.settingsPath();
  env.WriteFile("QuorVan.ini", std::string(fuzz::AsText(data, size)));

  static char buffer[4096];
  // Small capacities too: the cuts at capacity - 1 and - 2 must stay inside.
  const std::uint32_t capacity = size > 0 ? 1 + data[0] % 64 : 1;
  platform::ProfileReadString(nullptr, nullptr, "", buffer, capacity, ini.c_str());
  if (std::memchr(buffer, 0, capacity) == nullptr) std::abort();
  const std::uint32_t sections =
      platform::ProfileReadString(nullptr, nullptr, "", buffer, sizeof buffer, ini.c_str());
  for (const std::string& section : Names(buffer, sections)) {
    static char keys[4096];
    const std::uint32_t length =
        platform::ProfileReadString(section.c_str(), nullptr, "", keys, sizeof keys, ini.c_str());
    for (const std::string& key : Names(keys, length)) {
      char value[300];
      platform::ProfileReadString(section.c_str(), key.c_str(), "", value, capacity, ini.c_str());
      SettingsFile::ReadInt(ini, section.c_str(), key.c_str(), 7);
      const std::string text = SettingsFile::ReadString(ini, section.c_str(), key.c_str(), "", 260);
      ReadDivision(text);
    }
  }
  SettingsFile::GetCatalogFolder(ini);
  ExtensionMap map;
  map.Load(ini);
  map.KindFor("a.txt");

  // A written value reads back as written, whatever else the file holds.
  if (!SettingsFile::WriteString(ini, "Fuzz", "Key", "value 1")) std::abort();
  if (SettingsFile::ReadString(ini, "Fuzz", "Key", "", 260) != "value 1") std::abort();
  SettingsFile::WriteString(ini, "index", nullptr, nullptr);
  return 0;
}
