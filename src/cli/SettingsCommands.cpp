// `quorvan drive` and `quorvan config`: the drive mappings of the path model
// and the settings file, as the engine sees them.

#include <cctype>
#include <ostream>

#include "base/Ascii.h"
#include "base/KeyList.h"

#include "cli/Commands.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"

namespace quorvan::cli {

namespace {

constexpr std::uint32_t kValueCapacity = 4096;

// What `config keys` without a section prints: every section and key the
// engine reads (docs/settings.md has the details).
constexpr const char* kKnownSettings =
    "Sections and keys of the settings file (quorvan config keys SECTION lists a section):\n"
    "  [index] Catalog         the catalog folder (default c:\\)\n"
    "  [index] drives          the drive letters to index, e.g. CD\n"
    "  [ExtensionMap] EXT      a file extension's filter: @text, @html, @word or @excel\n"
    "  [output] HitsPerPage    result rows per page (default 200)\n"
    "  [output] HitPages       result pages (default 1); at most HitsPerPage x HitPages hits\n"
    "  [Divisions] NAME        a part of each document for --where: two numbers, percent of\n"
    "                          its words, e.g. 0 20 for the first fifth\n"
    "  [WordMap] init, grow    MB of WordMap.bin when created and per growth (5, 1)\n"
    "  [WordPos] init, grow    MB of WordPos.bin when created and per growth (5, 1)\n"
    "  [debug] inputlog        path of the filter log (empty: no log)\n";

std::vector<std::string> KeysOf(const std::string& section) {
  return SplitKeyList(SettingsFile::ReadString(SettingsFile::GetSettingsPath(), section.c_str(),
                                               nullptr, "", kKeyListCapacity));
}

// Names and values that would break the line structure of the settings file
// are refused: no line breaks anywhere, and no `extra` character (the ']' that
// closes a section name, the '=' that ends a key name).
bool CheckSettingText(CliIo& io, const char* what, const std::string& text, char extra) {
  const std::string fault = SettingTextFault(text, extra);
  if (fault.empty()) return true;
  io.err << "quorvan: config: the " << what << " must not contain " << fault << " (see --help)\n";
  return false;
}

bool CheckNames(CliIo& io, const std::string& section, const std::string* key) {
  if (section.empty() || (key != nullptr && key->empty())) {
    io.err << "quorvan: config: section and key names must not be empty (see --help)\n";
    return false;
  }
  return CheckSettingText(io, "section name", section, ']') &&
         (key == nullptr || CheckSettingText(io, "key name", *key, '='));
}

int WriteFailed(CliIo& io, const std::string& settingsPath) {
  io.err << "quorvan: cannot write the settings file " << settingsPath << "\n";
  return kExitFailed;
}

}  // namespace

std::string SettingTextFault(const std::string& text, char extra) {
  if (text.find_first_of("\r\n") != std::string::npos) return "line breaks";
  if (extra != '\0' && text.find(extra) != std::string::npos) return std::string("'") + extra + "'";
  return "";
}

int ListDrivesCommand(CliIo& io) {
  for (const platform::DriveMapping& drive : platform::ListDrives()) {
    io.out << drive.letter << ": " << drive.target << "\n";
  }
  return kExitOk;
}

int MapDriveCommand(CliIo& io, const std::string& letter, const std::string& folder) {
  std::string name = letter;
  if (name.size() == 2 && name[1] == ':') name.pop_back();
  if (name.size() != 1 || !std::isalpha(static_cast<unsigned char>(name[0]))) {
    io.err << "quorvan: drive: '" << letter << "' is not a drive letter (see --help)\n";
    return kExitUsage;
  }
  std::string error;
  const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  if (!platform::MapDrive(drive, folder, &error)) {
    io.err << "quorvan: drive " << drive << ": " << error << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

int ConfigGet(CliIo& io, const std::string& section, const std::string& key) {
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  bool present = false;
  for (const std::string& name : KeysOf(section)) present = present || EqualAsciiNoCase(name, key);
  if (!present) {
    io.err << "quorvan: no key '" << key << "' in section [" << section << "] of " << settingsPath
           << "\n";
    return kExitNo;
  }
  io.out << SettingsFile::ReadString(settingsPath, section.c_str(), key.c_str(), "", kValueCapacity)
         << "\n";
  return kExitOk;
}

int ConfigSet(CliIo& io, const std::string& section, const std::string& key,
              const std::string& value) {
  if (!CheckNames(io, section, &key) || !CheckSettingText(io, "value", value, '\0')) {
    return kExitUsage;
  }
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  if (!SettingsFile::WriteString(settingsPath, section.c_str(), key.c_str(),
                                 value.empty() ? nullptr : value.c_str())) {
    return WriteFailed(io, settingsPath);
  }
  return kExitOk;
}

int ConfigUnset(CliIo& io, const std::string& section, const std::optional<std::string>& key) {
  if (!CheckNames(io, section, key ? &*key : nullptr)) return kExitUsage;
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  if (!SettingsFile::WriteString(settingsPath, section.c_str(), key ? key->c_str() : nullptr,
                                 nullptr)) {
    return WriteFailed(io, settingsPath);
  }
  return kExitOk;
}

int ConfigKeys(CliIo& io, const std::string& section) {
  if (section.empty()) {
    io.out << kKnownSettings;
    return kExitOk;
  }
  for (const std::string& name : KeysOf(section)) io.out << name << "\n";
  return kExitOk;
}

}  // namespace quorvan::cli
