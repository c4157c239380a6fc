#pragma once
// The settings the engine reads, and the checks that every write of a
// setting passes, whoever makes it: `quorvan config` and the search page
// judge a write here and differ only in what they do with an unknown key
// (the tool writes it with a warning, the page refuses it).

#include <string>
#include <string_view>
#include <vector>

#include "base/Status.h"
#include "cli/TerminalText.h"

namespace quorvan::cli {

// How the engine reads a value, for the checks of a write.
enum class SettingValue {
  kText,           // taken as it is
  kDrives,         // drive letters
  kFolder,         // a Windows path (or a POSIX one on POSIX)
  kFile,           // a file's path, as kFolder
  kFilterTag,      // @text, @word, @excel, @html, @pdf
  kInitMegabytes,  // MB of a new word index file: must fit the catalog's file system
  kWholeNumber,    // read as a decimal integer; 0 or less means the default
  kSwitch,         // 1 on, 0 off
};

// One key of the settings file that the engine reads.
struct KnownSetting {
  const char* section;
  const char* key;   // null: a name of the user's (an extension, a division)
  const char* name;  // how `config keys` shows the key ("EXT" for an extension)
  const char* meaning;
  SettingValue value;
  int defaultNumber;  // kInitMegabytes, kWholeNumber: what the engine uses for 0 or less
  bool steersBuild;   // read by a running index run: not changed under it

  bool namesPath() const { return value == SettingValue::kFolder || value == SettingValue::kFile; }
};

// Every known setting, in the order `config keys` lists them.
const std::vector<KnownSetting>& KnownSettings();

// The setting of `section` and `key` (compared without ASCII case), or null.
const KnownSetting* FindKnownSetting(const std::string& section, const std::string& key);

// `config keys` without a section: one line per known setting.
std::string KnownSettingsText();

// Why `section` and `key` (null: a whole section) cannot name a setting in
// the file: an empty name, a line break, a ']' in the section name or an '='
// in the key name. Ok when they can.
Status CheckSettingNames(const std::string& section, const std::string* key);

// What a write of one setting would do, judged before it is made.
struct SettingReview {
  Status admitted;                    // a failure: the write must not be made, and why
  std::vector<std::string> warnings;  // made, but the user should hear of these
  const KnownSetting* known = nullptr;
};

// Judges writing `value` to `key` of `section` in the settings file
// `settingsPath` (an empty value deletes the key). Refused: empty names, names
// or values that would break the file's lines, an ExtensionMap key that is not
// a bare extension, a word index size beyond the free space of the catalog's
// file system. Warned: a filter the engine does not know, a number it would
// not read as one, a catalog folder inside an indexed drive. A key the engine
// does not read gets neither: `known` stays null and the caller decides.
SettingReview ReviewSettingWrite(const std::string& settingsPath, const std::string& section,
                                 const std::string& key, const std::string& value);

// A value typed at the terminal (or sent by the page, `fromPage`) for `key`
// of `section`, in the form the settings file keeps it: Windows-1252, except
// that on POSIX a known setting that names a path keeps the bytes as typed,
// since the engine opens a path's bytes as they are (a folder named in UTF-8
// is found under its UTF-8 name).
SettingsText SettingValueFromUser(const std::string& section, const std::string& key,
                                  std::string_view typed, bool fromPage);

// A stored value of `key` of `section` as UTF-8 (the page) or for the
// terminal: the inverse of SettingValueFromUser.
std::string SettingValueForPage(const std::string& section, const std::string& key,
                                std::string_view stored);
std::string SettingValueForTerminal(const std::string& section, const std::string& key,
                                    std::string_view stored);

// Why `key` of `section` is not a setting the engine reads, with what is.
std::string UnknownSettingText(const std::string& section, const std::string& key);

// The warnings after drive `letter` was mapped to `folder`: the settings file
// or the catalog now lives there, and where either lies inside a drive the
// index run walks, what that run does with their files.
std::vector<std::string> DriveMoveWarnings(char letter, const std::string& folder);

}  // namespace quorvan::cli
