/*
 * Holds the table of settings the engine reads and the checks run before any setting is written.
 * ReviewSettingWrite first checks names and line breaks, then finds the table entry with
 * FindKnownSetting and branches on its SettingValue kind. Some kinds can refuse the write (a
 * malformed extension key, a word index size that does not fit); others only add warnings (unknown
 * filter tags, numbers, switches, a catalog inside an indexed drive). Values are judged as AsRead
 * gives them back, trimmed and unquoted. DriveMoveWarnings reuses the drive check after a mapping
 * changes, and the text conversions at the end pick their form by whether the known setting names
 * a path.
 */
#include "cli/SettingRules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "base/Ascii.h"
#include "cli/CatalogCheck.h"
#include "filters/ExtensionMap.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"

namespace quorvan::cli {

namespace fs = std::filesystem;

namespace {

// Passed to ReadString for [index] drives both when a folder is written and in DriveMoveWarnings,
// so both checks see the same letters.
constexpr std::uint32_t kDrivesCapacity = 32;  // as the index run reads the key

// FindKnownSetting searches in this order and the first match wins. The entries with a null key
// (ExtensionMap, Divisions) therefore stand for every key of their section. KnownSettingsText and
// UnknownSettingText list names and sections in this order too.
const std::vector<KnownSetting> kKnownSettings = {
    {"index", "Catalog", "Catalog", "the catalog folder (default c:\\)", SettingValue::kFolder, 0,
     true},
    {"index", "drives", "drives", "the drive letters to index, e.g. CD", SettingValue::kDrives, 0,
     true},
    {"index", "UnicodeText", "UnicodeText",
     "1: text and HTML files are read as UTF-8 (UTF-16 after its mark) into the catalog's "
     "Windows-1252; 0: as their bytes (default 1 on Linux, 0 on Windows)",
     SettingValue::kSwitch, 0, true},
    {"index", "Workers", "Workers",
     "threads reading documents during an index run: 1 reads one at a time; 0 (default) one per "
     "processor core; the catalog is the same either way",
     SettingValue::kText, 0, true},
    {"ExtensionMap", nullptr, "EXT",
     "a file extension's filter (txt, not .txt): @text, @html, @word, @excel or @pdf",
     SettingValue::kFilterTag, 0, true},
    {"output", "HitsPerPage", "HitsPerPage", "result rows per page (default 200)",
     SettingValue::kText, 0, false},
    {"output", "HitPages", "HitPages",
     "result pages (default 1); at most HitsPerPage x HitPages hits", SettingValue::kText, 0,
     false},
    {"Divisions", nullptr, "NAME",
     "a part of each document for --where: two numbers, percent of its words, e.g. 0 20 for the "
     "first fifth",
     SettingValue::kText, 0, false},
    {"WordMap", "init", "init", "MB of WordMap.bin when created (5); at most the free space",
     SettingValue::kInitMegabytes, 5, true},
    {"WordMap", "grow", "grow", "MB added to WordMap.bin when it is full (1)",
     SettingValue::kWholeNumber, 1, true},
    {"WordPos", "init", "init", "MB of WordPos.bin when created (5); at most the free space",
     SettingValue::kInitMegabytes, 5, true},
    {"WordPos", "grow", "grow", "MB added to WordPos.bin when it is full (1)",
     SettingValue::kWholeNumber, 1, true},
    {"debug", "inputlog", "inputlog", "path of the filter log (empty: no log)", SettingValue::kFile,
     0, true},
    {"excel", "MaxCells", "MaxCells", "cells read per workbook at most (10000000)",
     SettingValue::kWholeNumber, 10000000, true},
};

// A value as the settings file gives it back: blanks around it dropped and
// one pair of enclosing quotes removed.
std::string AsRead(const std::string& value) {
  // Blanks are space, tab, vertical tab and form feed; an all-blank value reads as "".
  const std::size_t first = value.find_first_not_of(" \t\v\f");
  if (first == std::string::npos) return "";
  // Keeps the first to last non-blank byte inclusive: "  'abc'  " gives "'abc'", then "abc" below.
  std::string text = value.substr(first, value.find_last_not_of(" \t\v\f") - first + 1);
  // The two quotes must be the same character: "'x\"" is kept whole, and a lone quote (size 1)
  // stays as it is.
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

// True when `text` is an optional sign and digits only: the whole text is the number.
bool IsWholeNumber(const std::string& text) {
  // "-12" skips the sign and checks "12", giving true; "+" alone leaves at == size, giving false,
  // and so does "".
  const std::size_t at = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  return at < text.size() && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                                         [](char c) { return c >= '0' && c <= '9'; });
}

// An ExtensionMap key must be what the engine compares with a file name's
// ending: the text after its last '.', without wildcards.
Status CheckExtensionKey(const std::string& key) {
  // A key such as "txt" or "pdf" passes untouched; only dots, wildcards, slashes and colons need
  // the suggestion below.
  if (key.find_first_of(".*?\\/:") == std::string::npos) return Status::Ok();
  // The suggestion is the text after the last dot with wildcards and separators removed: "*.TXT"
  // gives "TXT", "a\\b" (no dot) gives "ab".
  std::string bare = key.substr(key.rfind('.') == std::string::npos ? 0 : key.rfind('.') + 1);
  bare.erase(std::remove_if(
                 bare.begin(), bare.end(),
                 [](char c) { return c == '*' || c == '?' || c == '\\' || c == '/' || c == ':'; }),
             bare.end());
  // When nothing is left, e.g. for the key "*.", the message suggests "txt".
  const std::string example = bare.empty() ? "txt" : bare;
  return Status::Error("ExtensionMap keys are bare extensions: write '" + example + "', not '" +
                       key + "'");
}

std::string FilterTagWarning(const std::string& extension, const std::string& tag) {
  std::string known;
  // Joins every name of kFilterTags with ", " in their order, so the message lists what the engine
  // accepts.
  for (const char* name : kFilterTags) known += std::string(known.empty() ? "" : ", ") + name;
  return "'" + tag + "' is not a filter the engine knows (" + known + "): files ending in ." +
         extension + " will be left without a filter";
}

std::string SwitchWarning(const KnownSetting& setting, const std::string& value) {
  const std::string text = AsRead(value);
  // Compared after AsRead, so " 1 " or "'0'" pass silently, while the message quotes the value as
  // it was written.
  if (text == "0" || text == "1") return "";
  return "[" + std::string(setting.section) + "] " + setting.key + ": '" + value +
         "' is neither 1 (on) nor 0 (off); the engine reads it as " +
         (SettingsFile::ParseInt(text) != 0 ? "on" : "off");
}

std::string NumberWarning(const KnownSetting& setting, const std::string& value) {
  const std::string text = AsRead(value);
  // Both tests are needed: "12abc" is not a whole number, and "0" or "-3" are whole but not above
  // 0. Either way the message names defaultNumber, e.g. grow "0" says the engine uses 1.
  if (IsWholeNumber(text) && SettingsFile::ParseInt(text) > 0) return "";
  return "[" + std::string(setting.section) + "] " + setting.key + ": '" + value +
         "' is not a whole number above 0; the engine uses " +
         std::to_string(setting.defaultNumber);
}

// The drive letter of a Windows path ('c' for a path from the root of the
// current drive), or 0 for a POSIX path, which no drive holds.
char DriveOf(const std::string& windowsPath) {
  // "D:\\x" gives 'd' (always lower case, as DriveMoveWarnings compares); "\\x" gives 'c'; "/home"
  // and "" give 0.
  if (windowsPath.size() >= 2 && windowsPath[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(windowsPath[0]))) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
  }
  return !windowsPath.empty() && windowsPath[0] == '\\' ? 'c' : 0;
}

// The real place of a Windows path, links resolved as far as the path exists.
fs::path RealPlace(const std::string& windowsPath) {
  std::error_code ec;
  const fs::path native(platform::NativePath(windowsPath));
  // weakly_canonical resolves links in the existing leading part and keeps the rest lexically. On
  // an error the lexical form is used, so a comparison is still possible.
  fs::path real = fs::weakly_canonical(native, ec);
  return ec ? native.lexically_normal() : real;
}

// True when `path` is `folder` or lies below it (both real places).
bool IsInside(const fs::path& path, const fs::path& folder) {
  // Compares element by element, so folder's elements must be a prefix of path's. For example,
  // "/mnt/dx" is not inside "/mnt/d", because "dx" differs from "d", even though the text begins
  // alike.
  auto p = path.begin();
  for (const fs::path& part : folder) {
    if (part.empty()) continue;  // the empty name after a trailing separator
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  // A path equal to the folder also counts as inside.
  return true;
}

// The drives of `drives` whose folders hold the catalog folder or the settings
// file, said with what an index run does with those files.
std::string CatalogInsideIndexedDrives(const std::string& settingsPath,
                                       const std::string& catalogFolder,
                                       const std::string& drives) {
  // The catalog, the settings file and each drive root all go through RealPlace, so a folder
  // reached through a link compares equal to its target.
  const fs::path catalog = RealPlace(catalogFolder);
  const fs::path settings = RealPlace(settingsPath);
  std::string inside;
  int count = 0;
  for (const DriveCheck& drive : CheckDrives(drives)) {
    if (!drive.problem.empty()) continue;  // not walked
    // The root "X:\\" is built from the letter and mapped to its native folder, like any other
    // Windows path.
    const fs::path root = RealPlace(std::string{drive.letter, ':', '\\'});
    if (IsInside(catalog, root) || IsInside(settings, root)) {
      // count chooses "drive" or "drives" below, and the separator before each letter after the
      // first.
      inside += std::string(count++ == 0 ? "" : ", ") + drive.letter + ":";
    }
  }
  // An empty result means nothing to warn about; every caller tests for empty.
  if (count == 0) return "";
  return "the catalog folder " + ShownPath(catalogFolder) + " or the settings file " +
         ShownPath(settingsPath) + " lies inside " + (count == 1 ? "drive " : "drives ") + inside +
         ", which quorvan index walks: it lists the catalog's own files as without a filter, "
         "and indexes any of them (QuorVan.ini too) whose extension ExtensionMap maps (bin, new, "
         "ini)";
}

std::string WithSlash(std::string folder) {
  // Catalog folders are checked with a trailing backslash, so "c:\\cat" becomes "c:\\cat\\" and
  // "c:\\cat\\" stays as it is.
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

const std::vector<KnownSetting>& KnownSettings() { return kKnownSettings; }

// ASCII case is ignored on both names, and a null key in the table matches any key:
// ("extensionmap", "pdf") returns the EXT entry.
const KnownSetting* FindKnownSetting(const std::string& section, const std::string& key) {
  for (const KnownSetting& setting : kKnownSettings) {
    if (EqualAsciiNoCase(section, setting.section) &&
        (setting.key == nullptr || EqualAsciiNoCase(key, setting.key))) {
      return &setting;
    }
  }
  return nullptr;
}

std::string KnownSettingsText() {
  std::string text =
      "Sections and keys of the settings file (quorvan config keys SECTION lists a section):\n";
  for (const KnownSetting& setting : kKnownSettings) {
    // Each name is padded to at least 27 characters and always gets at least one space, so the
    // meanings line up and a long name never touches its meaning.
    std::string name = "  [" + std::string(setting.section) + "] " + setting.name;
    name.resize(std::max<std::size_t>(name.size() + 1, 27), ' ');
    text += name + setting.meaning + "\n";
  }
  return text;
}

std::string UnknownSettingText(const std::string& section, const std::string& key) {
  // Collects the names of the entries in the asked section, so ExtensionMap lists "EXT" and
  // Divisions lists "NAME".
  std::string keys;
  for (const KnownSetting& setting : kKnownSettings) {
    if (EqualAsciiNoCase(section, setting.section)) {
      keys += std::string(keys.empty() ? "" : ", ") + setting.name;
    }
  }
  // When the section has no entry, the known sections are listed instead, each once in table
  // order. The bracketed search keeps one name that lies inside another from hiding it.
  if (keys.empty()) {
    std::string sections;
    for (const KnownSetting& setting : kKnownSettings) {
      if (sections.find(std::string("[") + setting.section + "]") == std::string::npos) {
        sections += std::string(sections.empty() ? "" : ", ") + "[" + setting.section + "]";
      }
    }
    return "[" + section + "] is not a section the engine reads; its sections: " + sections;
  }
  return "[" + section + "] " + key + " is not a key the engine reads; its keys there: " + keys;
}

Status CheckSettingNames(const std::string& section, const std::string* key) {
  // A null key asks about a whole section and is allowed; only a present but empty key is refused.
  if (section.empty() || (key != nullptr && key->empty())) {
    return Status::Error("section and key names must not be empty");
  }
  // One loop runs both checks. A ']' would end the section header early, and an '=' would split
  // the key from its value. A null key is skipped.
  for (const auto& [what, text, extra] :
       {std::tuple{"section name", &section, ']'}, std::tuple{"key name", key, '='}}) {
    if (text == nullptr) continue;
    if (text->find_first_of("\r\n") != std::string::npos) {
      return Status::Error(std::string("the ") + what + " must not contain line breaks");
    }
    if (text->find(extra) != std::string::npos) {
      return Status::Error(std::string("the ") + what + " must not contain '" + extra + "'");
    }
  }
  return Status::Ok();
}

SettingReview ReviewSettingWrite(const std::string& settingsPath, const std::string& section,
                                 const std::string& key, const std::string& value) {
  SettingReview review;
  // The names are checked first, and the value's line breaks only when the names pass, so only the
  // first failure is reported.
  review.admitted = CheckSettingNames(section, &key);
  if (review.admitted.ok() && value.find_first_of("\r\n") != std::string::npos) {
    review.admitted = Status::Error("the value must not contain line breaks");
  }
  if (!review.admitted.ok()) return review;
  review.known = FindKnownSetting(section, key);
  // An empty value deletes the key, so its kind is not checked. An unknown key gets no checks at
  // all and known stays null for the caller.
  if (review.known == nullptr || value.empty()) return review;  // unknown, or a deletion

  const KnownSetting& setting = *review.known;
  std::string warning;
  switch (setting.value) {
    case SettingValue::kFilterTag:
      // For ExtensionMap the key is the extension: a malformed key refuses the write, while an
      // unknown tag only warns.
      review.admitted = CheckExtensionKey(key);
      if (review.admitted.ok() && FilterKindOfTag(AsRead(value)) == kFilterNone) {
        warning = FilterTagWarning(key, value);
      }
      break;
    case SettingValue::kInitMegabytes: {
      // The size is checked against the catalog folder currently set. A size that does not fit
      // refuses the write; one that fits can still warn when it is not a whole number above 0.
      const Status fits = CheckInitSize(SettingsFile::GetCatalogFolder(settingsPath),
                                        setting.section, SettingsFile::ParseInt(AsRead(value)));
      if (!fits.ok()) {
        review.admitted = fits;
      } else {
        warning = NumberWarning(setting, value);
      }
      break;
    }
    case SettingValue::kWholeNumber: warning = NumberWarning(setting, value); break;
    case SettingValue::kSwitch: warning = SwitchWarning(setting, value); break;
    case SettingValue::kFolder:
      // The new folder is trimmed and given its backslash before being tested against the drives
      // currently set.
      warning = CatalogInsideIndexedDrives(
          settingsPath, WithSlash(AsRead(value)),
          SettingsFile::ReadString(settingsPath, "index", "drives", "", kDrivesCapacity));
      // The sizes already set must fit the new folder's file system too; the
      // folder is still written, since the sizes may be changed next.
      for (const char* section : {"WordMap", "WordPos"}) {
        // The init size is read with 5, the table's default, when unset. Unlike a direct init
        // write, a size that no longer fits only becomes a warning.
        const Status fits = CheckInitSize(WithSlash(AsRead(value)), section,
                                          SettingsFile::ReadInt(settingsPath, section, "init", 5));
        if (!fits.ok()) review.warnings.push_back(fits.message());
      }
      break;
    case SettingValue::kDrives:
      // Here the letters are the new value and the folder is the catalog folder already set.
      warning = CatalogInsideIndexedDrives(
          settingsPath, SettingsFile::GetCatalogFolder(settingsPath), AsRead(value));
      break;
    case SettingValue::kFile:
    // Paths of files and plain text are written without checks.
    case SettingValue::kText: break;
  }
  if (!warning.empty()) review.warnings.push_back(warning);
  return review;
}

std::vector<std::string> DriveMoveWarnings(char letter, const std::string& folder) {
  std::vector<std::string> warnings;
  // Lower-cased to match DriveOf, which returns a lower-case letter or 0.
  const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  const std::string settingsPath = SettingsFile::GetSettingsPath();
  std::error_code ec;
  // A settings path on the remapped drive now lies in the new folder, where the file may not exist
  // yet.
  if (DriveOf(settingsPath) == drive) {
    // The error_code keeps exists from throwing; an error counts as not present.
    const bool present = fs::exists(platform::NativePath(settingsPath), ec);
    warnings.push_back("the settings file is now " + ShownPath(settingsPath) + " in " + folder +
                       (present ? "" : ", which holds no settings yet"));
  }
  // Read from the settings file that is in force now, wherever it moved.
  const std::string catalogFolder = SettingsFile::GetCatalogFolder(settingsPath);
  if (DriveOf(catalogFolder) == drive) {
    warnings.push_back("the catalog folder is now " + ShownPath(catalogFolder) + " in " + folder);
  }
  // Runs whether or not either file was on that drive, since a new mapping can place the catalog
  // inside the folder of any walked drive.
  const std::string inside = CatalogInsideIndexedDrives(
      settingsPath, catalogFolder,
      SettingsFile::ReadString(settingsPath, "index", "drives", "", kDrivesCapacity));
  if (!inside.empty()) warnings.push_back(inside);
  return warnings;
}

namespace {

// True when a value of `key` of `section` keeps the file system's bytes.
bool KeepsPathBytes(const std::string& section, const std::string& key) {
#ifndef _WIN32
  // Only known folder and file settings keep their bytes, and only on POSIX; unknown keys are
  // converted like text.
  const KnownSetting* known = FindKnownSetting(section, key);
  return known != nullptr && known->namesPath();
#else
  (void)section, (void)key;
  return false;  // paths are in the system code page, as the settings file is
#endif
}

}  // namespace

SettingsText SettingValueFromUser(const std::string& section, const std::string& key,
                                  std::string_view typed, bool fromPage) {
  // Path values keep their bytes as typed; only NUL is refused, since the value is later passed on
  // as a C string.
  if (KeepsPathBytes(section, key)) {
    if (typed.find('\0') != std::string_view::npos) {
      return {"", "a name or value cannot hold a NUL character"};
    }
    return {std::string(typed), ""};
  }
  return fromPage ? SettingsTextFromUtf8(typed) : SettingsTextFromTerminal(typed);
}

std::string SettingValueForPage(const std::string& section, const std::string& key,
                                std::string_view stored) {
  // Path values hold the file system's bytes and are shown as engine text; other values are
  // converted from the settings file's code page.
  return KeepsPathBytes(section, key) ? EngineTextAsUtf8(stored) : SettingsTextAsUtf8(stored);
}

std::string SettingValueForTerminal(const std::string& section, const std::string& key,
                                    std::string_view stored) {
  return KeepsPathBytes(section, key) ? TerminalText(std::string(stored))
                                      : TerminalSettingsText(stored);
}

}  // namespace quorvan::cli
