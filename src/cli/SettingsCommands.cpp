// `quorvan drive` and `quorvan config`: the drive mappings of the path model
// and the settings file, as the engine sees them.

#include <ostream>

#include "base/Ascii.h"
#include "base/KeyList.h"
#include "cli/Commands.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"

namespace quorvan::cli {

namespace {

constexpr std::uint32_t kValueCapacity = 4096;
constexpr std::uint32_t kKeyListCapacity = 4096;

// The NUL-separated names of a key or section list.
std::vector<std::string> KeysOf(const std::string& section) {
  return SplitKeyList(SettingsFile::ReadString(SettingsFile::GetSettingsPath(), section.c_str(),
                                             nullptr, "", kKeyListCapacity));
}

// Names and values that would break the line structure of the settings file
// are refused: no line breaks anywhere, and no `extra` character (the ']' that
// closes a section name, the '=' that ends a key name).
bool CheckSettingText(CliIo& io, const char* what, const std::string& text, char extra) {
  const bool lineBreak = text.find_first_of("\r\n") != std::string::npos;
  if (!lineBreak && (extra == '\0' || text.find(extra) == std::string::npos)) return true;
  io.err << "quorvan: config: the " << what << " must not contain "
         << (lineBreak ? std::string("line breaks") : std::string("'") + extra + "'")
         << " (see --help)\n";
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
  const char drive = static_cast<char>(FoldAscii(name[0]));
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
    return kExitFailed;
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
  for (const std::string& name : KeysOf(section)) io.out << name << "\n";
  return kExitOk;
}

}  // namespace quorvan::cli
