// `quorvan drive` and `quorvan config`: the drive mappings of the path model
// and the settings file, as the engine sees them.

#include <cctype>
#include <initializer_list>
#include <ostream>

#include "base/Ascii.h"
#include "base/KeyList.h"

#include "cli/Commands.h"
#include "cli/SettingRules.h"
#include "cli/TerminalText.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"

namespace quorvan::cli {

namespace {

// Buffer size ConfigGet passes to ReadString for a single value.
constexpr std::uint32_t kValueCapacity = 4096;

// A null key asks ReadString for the section's key names, which SplitKeyList splits; the names are
// in the settings file's code page.
std::vector<std::string> KeysOf(const std::string& section) {
  return SplitKeyList(SettingsFile::ReadString(SettingsFile::GetSettingsPath(), section.c_str(),
                                               nullptr, "", kKeyListCapacity));
}

// Section and key names for a deletion; writes are judged whole by
// ReviewSettingWrite.
bool CheckNames(CliIo& io, const std::string& section, const std::string* key) {
  // Only ConfigUnset uses this; ConfigSet gets the same name checks inside ReviewSettingWrite.
  const Status names = CheckSettingNames(section, key);
  if (names.ok()) return true;
  io.err << "quorvan: config: " << TerminalText(names.message()) << " (see --help)\n";
  return false;
}

int WriteFailed(CliIo& io, const std::string& settingsPath) {
  io.err << "quorvan: cannot write the settings file " << TerminalText(settingsPath) << "\n";
  return kExitFailed;
}

// Section, key and value as typed, in the settings file's code page; false,
// with the reason on stderr, when one cannot be written there.
enum class Use { kRead, kWrite };
// Converts each text in place and skips null entries, such as the absent key of ConfigUnset. It
// stops at the first text that cannot be converted. Use only decides whether the message adds that
// nothing is written.
bool ToSettingsText(CliIo& io, Use use, std::initializer_list<std::string*> texts) {
  for (std::string* text : texts) {
    if (text == nullptr) continue;
    SettingsText converted = SettingsTextFromTerminal(*text);
    if (!converted.ok()) {
      io.err << "quorvan: config: " << converted.problem
             << (use == Use::kWrite ? "; nothing is written\n" : "\n");
      return false;
    }
    *text = std::move(converted.text);
  }
  return true;
}

}  // namespace

int ListDrivesCommand(CliIo& io) {
  for (const platform::DriveMapping& drive : platform::ListDrives()) {
    io.out << drive.letter << ": " << TerminalText(drive.target) << "\n";
  }
  return kExitOk;
}

int MapDriveCommand(CliIo& io, const std::string& letter, const std::string& folder) {
  std::string name = letter;
  // Accepts "d" or "d:" in either case; "cd", "1:" or "" are usage errors.
  if (name.size() == 2 && name[1] == ':') name.pop_back();
  if (name.size() != 1 || !std::isalpha(static_cast<unsigned char>(name[0]))) {
    io.err << "quorvan: drive: '" << letter << "' is not a drive letter (see --help)\n";
    return kExitUsage;
  }
  const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  const Status mapped = platform::MapDrive(drive, folder);
  if (!mapped.ok()) {
    io.err << "quorvan: drive " << drive << ": " << mapped.message() << "\n";
    return kExitFailed;
  }
  // Warnings come only after a successful mapping and go to stderr; the exit status stays kExitOk.
  for (const std::string& warning : DriveMoveWarnings(drive, folder)) {
    io.err << "quorvan: drive " << drive << ": warning: " << TerminalText(warning) << "\n";
  }
  return kExitOk;
}

int ConfigGet(CliIo& io, std::string section, std::string key) {
  // Both names are converted before the lookup, because the file's key names are in its code page.
  if (!ToSettingsText(io, Use::kRead, {&section, &key})) return kExitUsage;
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  bool present = false;
  // The key's presence is checked among the section's names, ignoring case, so a missing key exits
  // with kExitNo instead of printing an empty value.
  for (const std::string& name : KeysOf(section)) present = present || EqualAsciiNoCase(name, key);
  if (!present) {
    io.err << "quorvan: no key '" << TerminalSettingsText(key) << "' in section ["
           << TerminalSettingsText(section) << "] of " << TerminalText(settingsPath) << "\n";
    return kExitNo;
  }
  // Path settings are printed from their bytes, other values from the settings code page.
  io.out << SettingValueForTerminal(section, key,
                                    SettingsFile::ReadString(settingsPath, section.c_str(),
                                                             key.c_str(), "", kValueCapacity))
         << "\n";
  return kExitOk;
}

int ConfigSet(CliIo& io, std::string section, std::string key, std::string value) {
  // Section and key are converted here; the value goes through SettingValueFromUser because on
  // POSIX a path value keeps its bytes.
  if (!ToSettingsText(io, Use::kWrite, {&section, &key})) return kExitUsage;
  SettingsText stored = SettingValueFromUser(section, key, value, /*fromPage=*/false);
  if (!stored.ok()) {
    io.err << "quorvan: config: " << stored.problem << "; nothing is written\n";
    return kExitUsage;
  }
  value = std::move(stored.text);
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  // The review sees the value in its stored form, so its checks judge what will actually be
  // written.
  const SettingReview review = ReviewSettingWrite(settingsPath, section, key, value);
  if (!review.admitted.ok()) {
    io.err << "quorvan: config: " << TerminalText(review.admitted.message()) << " (see --help)\n";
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
  // An empty value is passed as null, which deletes the key, matching ReviewSettingWrite's
  // treatment of an empty value as a deletion.
  if (!SettingsFile::WriteString(settingsPath, section.c_str(), key.c_str(),
                                 value.empty() ? nullptr : value.c_str())) {
    return WriteFailed(io, settingsPath);
  }
  return kExitOk;
}

int ConfigUnset(CliIo& io, std::string section, std::optional<std::string> key) {
  if (!ToSettingsText(io, Use::kWrite, {&section, key ? &*key : nullptr})) return kExitUsage;
  if (!CheckNames(io, section, key ? &*key : nullptr)) return kExitUsage;
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  // Without a key, a null key name is passed, which removes the whole section.
  if (!SettingsFile::WriteString(settingsPath, section.c_str(), key ? key->c_str() : nullptr,
                                 nullptr)) {
    return WriteFailed(io, settingsPath);
  }
  return kExitOk;
}

int ConfigKeys(CliIo& io, std::string section) {
  // With no section, the table of known settings is printed; with one, the keys actually present
  // in the file are listed.
  if (section.empty()) {
    io.out << KnownSettingsText();
    return kExitOk;
  }
  if (!ToSettingsText(io, Use::kRead, {&section})) return kExitUsage;
  for (const std::string& name : KeysOf(section)) io.out << TerminalSettingsText(name) << "\n";
  return kExitOk;
}

}  // namespace quorvan::cli
