// `quorvan drive` and `quorvan config`: the drive mappings of the path model
// and the settings file, as the engine sees them.

#include <cctype>
#include <ostream>

#include "base/Ascii.h"
#include "base/KeyList.h"

#include "cli/Commands.h"
#include "cli/SettingRules.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"

namespace quorvan::cli {

namespace {

constexpr std::uint32_t kValueCapacity = 4096;

std::vector<std::string> KeysOf(const std::string& section) {
  return SplitKeyList(SettingsFile::ReadString(SettingsFile::GetSettingsPath(), section.c_str(),
                                               nullptr, "", kKeyListCapacity));
}

// Section and key names for a deletion; writes are judged whole by
// ReviewSettingWrite.
bool CheckNames(CliIo& io, const std::string& section, const std::string* key) {
  const std::string fault = SettingNamesFault(section, key);
  if (fault.empty()) return true;
  io.err << "quorvan: config: " << TerminalText(fault) << " (see --help)\n";
  return false;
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
  const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  if (!platform::MapDrive(drive, folder, &error)) {
    io.err << "quorvan: drive " << drive << ": " << error << "\n";
    return kExitFailed;
  }
  for (const std::string& warning : DriveMoveWarnings(drive, folder)) {
    io.err << "quorvan: drive " << drive << ": warning: " << TerminalText(warning) << "\n";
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
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  const SettingReview review = ReviewSettingWrite(settingsPath, section, key, value);
  if (!review.refusal.empty()) {
    io.err << "quorvan: config: " << TerminalText(review.refusal) << " (see --help)\n";
    return kExitUsage;
  }
  // Hand-made keys stay possible (scripting clients may keep their own), but
  // a misspelt key would do nothing: say so.
  if (review.known == nullptr && !value.empty()) {
    io.err << "quorvan: config: warning: " << TerminalText(UnknownSettingText(section, key))
           << "; written anyway\n";
  }
  for (const std::string& warning : review.warnings) {
    io.err << "quorvan: config: warning: " << TerminalText(warning) << "\n";
  }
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
    io.out << KnownSettingsText();
    return kExitOk;
  }
  for (const std::string& name : KeysOf(section)) io.out << name << "\n";
  return kExitOk;
}

}  // namespace quorvan::cli
