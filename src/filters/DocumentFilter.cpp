/*
 * Implements what every document filter shares: the Unicode-text setting, the token copy, opening
 * a document with a logged and user-readable failure, and the filter log. The log path is read
 * once, when a filter is constructed. Log lines either go to a collector string or are appended to
 * the log file.
 */
#include "filters/DocumentFilter.h"

#include <cstdio>

#include "platform/ClassicFile.h"
#include "platform/Paths.h"
#include "settings/SettingsFile.h"

namespace quorvan {

namespace {
// "debug"/"inputlog" holds at most 260 characters.
constexpr std::uint32_t kLogPathCapacity = 261;

#ifdef _WIN32
constexpr std::int32_t kUnicodeTextDefault = 0;
#else
constexpr std::int32_t kUnicodeTextDefault = 1;
#endif
}  // namespace

bool ReadsUnicodeText() {
  // The settings file is read on every call, so the setting is looked up afresh each time a filter
  // asks.
  return SettingsFile::ReadInt(SettingsFile::GetSettingsPath(), "index", "UnicodeText",
                               kUnicodeTextDefault) != 0;
}

DocumentFilter::DocumentFilter()
    : logPath_(SettingsFile::ReadString(SettingsFile::GetSettingsPath(), "debug", "inputlog", "",
                                        kLogPathCapacity)) {}

DocumentFilter::~DocumentFilter() = default;

std::int32_t DocumentFilter::SetToken(std::uint32_t type, const char* text) {
  tokenType_ = type;
  // A null text is kept as an empty token, so tokenText() never returns null.
  tokenText_.assign(text != nullptr ? text : "");
  return 1;
}

std::uint32_t DocumentFilter::OpenDocumentFile(const char* path, const char* reader) {
  int error = 0;
  const std::uint32_t file = platform::OpenClassicFile(path, &error);
  if (file == platform::kNoClassicFile) {
    char message[64];
    // One error number, two wordings: the log line keeps the log's form, while the read problem
    // follows the reader's prefix, e.g. "spreadsheet reader: the file cannot be opened (error 2)".
    std::snprintf(message, sizeof message, "Unable to open file (Error No: %d)", error);
    Log(path, message);
    std::snprintf(message, sizeof message, "the file cannot be opened (error %d)", error);
    SetReadProblem(reader + std::string(message));
  }
  return file;
}

void DocumentFilter::Log(const char* path, const char* message) {
  // With no log path configured nothing is built or collected, even while a collector is set.
  if (logPath_.empty()) return;
  std::string line = message != nullptr ? message : "";
  line += '(';
  line += path != nullptr ? path : "";
  line += ")\r\n";
  if (collectedLog_ != nullptr) {
    *collectedLog_ += line;
    return;
  }
  WriteLogLines(logPath_, line);
}

void DocumentFilter::WriteLogLines(const std::string& logPath, const std::string& lines) {
  if (logPath.empty() || lines.empty()) return;
  // Opened and closed per write so that every entry is on disk even when the
  // run ends abnormally; binary so that the line end is exactly CR LF.
  std::FILE* log = platform::OpenFile(logPath, "ab");
  if (log == nullptr) return;
  std::fwrite(lines.data(), 1, lines.size(), log);
  std::fclose(log);
}

}  // namespace quorvan
