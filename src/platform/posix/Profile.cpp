// Private-profile files on POSIX. The reading rules follow the Windows
// functions closely, down to how values and lists are cut at the capacity, so
// the engine sees the same text on every platform. Writing changes only the
// line concerned (or adds one) and keeps every other byte of the file.

#include "platform/Profile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/Ascii.h"
#include "base/Mutex.h"
#include "base/Windows1252.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

namespace quorvan::platform {
namespace {

// Windows counts ^Z (end of file in old text files) as blank too.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0x1a;
}

// Names compare with ASCII letters folded only, as Wine's profile functions do.
bool SameName(const std::string& a, const std::string& b) { return EqualAsciiNoCase(a, b); }

std::string Trim(const char* text) {
  std::string s = text;
  std::size_t begin = 0;
  while (begin < s.size() && IsBlank(s[begin])) ++begin;
  std::size_t end = s.size();
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// One line of the file as read: its bytes (with the line end) and what it is.
// A comment (first non-blank character ';') is parsed like any line: one with
// '=' is a key whose name starts with ';', which only a direct look-up of that
// name finds, as on Windows.
struct Line {
  enum class Kind { kOther, kSection, kKey };
  std::string raw;
  Kind kind = Kind::kOther;
  std::string name;     // section or key name, in the engine's code page
  std::string value;    // key value, likewise
  std::string spelled;  // the key's name as the file spells it
};

// A file that starts with the UTF-8 mark holds UTF-8 text; any other file
// holds text in the engine's code page (Windows-1252).
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

std::string Encode(const std::string& text, bool utf8) {
  return utf8 ? Windows1252ToUtf8(text) : text;
}

Line ParseLine(std::string raw, bool utf8) {
  Line line;
  line.raw = std::move(raw);
  const std::string& s = line.raw;
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  if (begin == end) return line;
  if (s[begin] == '[') {
    const std::size_t close = s.rfind(']');
    if (close != std::string::npos && close > begin) {
      line.kind = Line::Kind::kSection;
      std::size_t nameBegin = begin + 1;
      std::size_t nameEnd = close;
      while (nameBegin < nameEnd && IsBlank(s[nameBegin])) ++nameBegin;
      while (nameEnd > nameBegin && IsBlank(s[nameEnd - 1])) --nameEnd;
      line.name = s.substr(nameBegin, nameEnd - nameBegin);
      if (utf8) line.name = Utf8ToWindows1252(line.name);
      return line;
    }
  }
  while (end > begin && IsBlank(s[end - 1])) --end;
  const std::size_t equals = s.find('=', begin);
  if (equals == std::string::npos || equals >= end) return line;  // no value: not a key
  std::size_t nameEnd = equals;
  while (nameEnd > begin && IsBlank(s[nameEnd - 1])) --nameEnd;
  std::size_t valueBegin = equals + 1;
  while (valueBegin < end && IsBlank(s[valueBegin])) ++valueBegin;
  line.kind = Line::Kind::kKey;
  line.spelled = s.substr(begin, nameEnd - begin);
  line.name = utf8 ? Utf8ToWindows1252(line.spelled) : line.spelled;
  line.value = s.substr(valueBegin, end - valueBegin);
  if (utf8) line.value = Utf8ToWindows1252(line.value);
  return line;
}

enum class LoadStatus { kLoaded, kMissing, kUnavailable };

// Reads the file into lines. A missing file in an existing folder reads as an
// empty file; a file that cannot be reached at all is kUnavailable.
LoadStatus Load(const char* iniPath, std::vector<Line>* lines, bool* utf8) {
  lines->clear();
  *utf8 = false;
  const std::string native = NativePath(iniPath);
  std::FILE* file = std::fopen(native.c_str(), "rb");
  if (file == nullptr) {
    if (errno != ENOENT) return LoadStatus::kUnavailable;
    const std::size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return LoadStatus::kUnavailable;
    return LoadStatus::kMissing;
  }
  std::string text;
  char chunk[8192];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return LoadStatus::kUnavailable;
  std::size_t start = 0;
  if (text.compare(0, 3, kUtf8Mark) == 0) {
    *utf8 = true;
    start = 3;
  }
  lines->reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  while (start < text.size()) {
    std::size_t newline = text.find('\n', start);
    std::size_t stop = newline == std::string::npos ? text.size() : newline + 1;
    lines->push_back(ParseLine(text.substr(start, stop - start), *utf8));
    start = stop;
  }
  return LoadStatus::kLoaded;
}

// A section as a range of lines: [header, end). The lines before the first
// header form the section with the empty name (header == -1).
struct SectionRange {
  long header = -1;
  std::size_t begin = 0;  // first line after the header
  std::size_t end = 0;
  bool found = false;
};

SectionRange FindSection(const std::vector<Line>& lines, const std::string& name) {
  SectionRange range;
  long header = -1;
  std::string current;
  for (std::size_t i = 0; i <= lines.size(); ++i) {
    const bool boundary = i == lines.size() || lines[i].kind == Line::Kind::kSection;
    if (!boundary) continue;
    // The section that ends here runs from header + 1 to i.
    if (SameName(current, name) && (header >= 0 || name.empty())) {
      range.header = header;
      range.begin = static_cast<std::size_t>(header + 1);
      range.end = i;
      range.found = true;
      return range;
    }
    if (i < lines.size()) {
      header = static_cast<long>(i);
      current = lines[i].name;
    }
  }
  return range;
}

long FindKey(const std::vector<Line>& lines, const SectionRange& range, const std::string& key) {
  for (std::size_t i = range.begin; i < range.end; ++i) {
    if (lines[i].kind == Line::Kind::kKey && SameName(lines[i].name, key))
      return static_cast<long>(i);
  }
  return -1;
}

// Copies at most capacity - 1 characters and a NUL (capacity > 0).
void CopyCut(char* buffer, const char* text, std::size_t capacity) {
  if (capacity == 0) return;
  std::size_t n = std::strlen(text);
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// Copies a value, dropping one pair of enclosing quotes. As on Windows, the
// closing quote is dropped only when the whole quoted value fits; otherwise
// the text is cut like any other and the last character removed.
void CopyValue(char* buffer, const char* value, std::uint32_t capacity) {
  char quote = 0;
  if (value[0] == '\'' || value[0] == '"') {
    const std::size_t n = std::strlen(value);
    if (value[1] != '\0' && value[n - 1] == value[0]) quote = *value++;
  }
  CopyCut(buffer, value, capacity);
  if (quote != 0 && capacity >= std::strlen(value)) {
    const std::size_t n = std::strlen(buffer);
    if (n > 0) buffer[n - 1] = '\0';
  }
}

// The default as the reading functions take it: its trailing spaces dropped.
std::string Fallback(const char* defaultValue) {
  std::string fallback = defaultValue != nullptr ? defaultValue : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
  return fallback;
}

// Copies the value of `key` in `range` (`fallback` when absent) as
// ProfileReadString gives it; returns its length.
std::uint32_t CopyKeyValue(const std::vector<Line>& lines, const SectionRange& range,
                           const char* key, const std::string& fallback, char* buffer,
                           std::uint32_t capacity) {
  const long at = range.found ? FindKey(lines, range, Trim(key)) : -1;
  CopyValue(buffer, at >= 0 ? lines[static_cast<std::size_t>(at)].value.c_str() : fallback.c_str(),
            capacity);
  return static_cast<std::uint32_t>(std::strlen(buffer));
}

// The key names of one section, each followed by a NUL, the list ended by a
// second NUL. When the buffer is too small, the last name is cut and the result
// is capacity - 2.
std::uint32_t CopyKeyList(const std::vector<Line>& lines, const SectionRange& range, char* buffer,
                          std::uint32_t capacity) {
  char* out = buffer;
  std::uint32_t left = capacity;
  for (std::size_t i = range.begin; i < range.end; ++i) {
    if (left <= 2) break;
    // Comments (';' first) never appear in the list, even when they hold '='.
    if (lines[i].kind != Line::Kind::kKey || lines[i].name[0] == ';') continue;
    CopyCut(out, lines[i].name.c_str(), left - 1);
    const std::size_t n = std::strlen(out);
    left -= static_cast<std::uint32_t>(n + 1);
    out += n + 1;
    if (left < 2) break;
  }
  *out = '\0';
  if (left <= 1) {
    if (out > buffer) out[-1] = '\0';
    return capacity >= 2 ? capacity - 2 : 0;
  }
  return capacity - left;
}

std::uint32_t CopySectionNames(const std::vector<Line>& lines, char* buffer,
                               std::uint32_t capacity) {
  if (capacity == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::uint32_t left = capacity - 1;
  char* out = buffer;
  for (const Line& line : lines) {
    if (line.kind != Line::Kind::kSection || line.name.empty()) continue;
    const std::uint32_t need = static_cast<std::uint32_t>(line.name.size() + 1);
    if (need >= left) {
      if (left > 0) {
        std::memcpy(out, line.name.data(), left - 1);
        out += left - 1;
        *out++ = '\0';
      }
      *out = '\0';
      return capacity - 2;
    }
    std::memcpy(out, line.name.c_str(), need);
    out += need;
    left -= need;
  }
  *out = '\0';
  return static_cast<std::uint32_t>(out - buffer);
}

std::string Serialize(const std::vector<Line>& lines, bool utf8) {
  std::string text = utf8 ? kUtf8Mark : "";
  for (const Line& line : lines) text += line.raw;
  return text;
}

// Replaces the file by writing a sibling and renaming it over the original,
// so a failed write leaves the old settings in place. A link is followed (the
// file it names is replaced) and the file keeps its permissions.
bool Store(const char* iniPath, const std::vector<Line>& lines, bool utf8) {
  static std::atomic<unsigned> serial{0};
  std::string target = NativePath(iniPath);
  if (char* real = ::realpath(target.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  const std::string temporary =
      target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const std::string text = Serialize(lines, utf8);
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  struct stat st;
  if (ok && ::stat(target.c_str(), &st) == 0) ok = ::fchmod(fileno(file), st.st_mode & 07777) == 0;
  ok = (std::fclose(file) == 0) && ok;
  if (ok) ok = std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

void EndWithNewline(Line* line) {
  if (line->raw.empty() || line->raw.back() != '\n') line->raw += "\r\n";
}

}  // namespace

std::uint32_t ProfileReadString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t capacity, const char* iniPath) {
  if (buffer == nullptr || capacity == 0) return 0;
  const std::string fallback = Fallback(defaultValue);
  std::vector<Line> lines;
  bool utf8 = false;
  const LoadStatus status =
      iniPath == nullptr ? LoadStatus::kUnavailable : Load(iniPath, &lines, &utf8);
  if (status == LoadStatus::kUnavailable) {
    CopyCut(buffer, fallback.c_str(), capacity);
    return static_cast<std::uint32_t>(std::strlen(buffer));
  }
  if (section == nullptr) return CopySectionNames(lines, buffer, capacity);
  const SectionRange range = FindSection(lines, Trim(section));
  if (key != nullptr) return CopyKeyValue(lines, range, key, fallback, buffer, capacity);
  if (section[0] == '\0') {
    buffer[0] = '\0';
    return 0;
  }
  std::uint32_t result = 0;
  if (range.found) {
    result = CopyKeyList(lines, range, buffer, capacity);
  } else {
    buffer[0] = '\0';
    if (capacity > 1) buffer[1] = '\0';
  }
  if (buffer[0] == '\0') {
    CopyValue(buffer, fallback.c_str(), capacity);
    result = static_cast<std::uint32_t>(std::strlen(buffer));
  }
  return result;
}

std::vector<std::string> ProfileReadStrings(std::span<const ProfileValue> wanted,
                                            std::uint32_t capacity, const char* iniPath) {
  std::vector<std::string> values;
  values.reserve(wanted.size());
  if (capacity == 0) {
    values.resize(wanted.size());
    return values;
  }
  std::vector<Line> lines;
  bool utf8 = false;
  const LoadStatus status =
      iniPath == nullptr ? LoadStatus::kUnavailable : Load(iniPath, &lines, &utf8);
  std::vector<char> buffer(capacity, '\0');
  for (const ProfileValue& value : wanted) {
    const std::string fallback = Fallback(value.defaultValue);
    std::uint32_t length;
    if (status == LoadStatus::kUnavailable) {
      CopyCut(buffer.data(), fallback.c_str(), capacity);
      length = static_cast<std::uint32_t>(std::strlen(buffer.data()));
    } else {
      length = CopyKeyValue(lines, FindSection(lines, Trim(value.section)), value.key, fallback,
                            buffer.data(), capacity);
    }
    values.emplace_back(buffer.data(), length);
  }
  return values;
}

bool ProfileWriteString(const char* section, const char* key, const char* value,
                        const char* iniPath) {
  if (section == nullptr || iniPath == nullptr) return false;
  // Writers of this process take turns, so no read-change-write loses another's change.
  static Mutex writers;
  MutexLock turn(&writers);
  std::vector<Line> lines;
  bool utf8 = false;
  if (Load(iniPath, &lines, &utf8) == LoadStatus::kUnavailable) return false;
  const std::string sectionName = Trim(section);
  const SectionRange range = FindSection(lines, sectionName);

  if (key == nullptr) {  // delete the section with all its lines
    if (!range.found) return true;
    const std::size_t first = range.header >= 0 ? static_cast<std::size_t>(range.header) : 0;
    lines.erase(lines.begin() + static_cast<long>(first),
                lines.begin() + static_cast<long>(range.end));
    return Store(iniPath, lines, utf8);
  }

  const std::string keyName = Trim(key);
  const long at = range.found ? FindKey(lines, range, keyName) : -1;
  if (value == nullptr) {  // delete the key's line
    if (at < 0) return true;
    lines.erase(lines.begin() + at);
    return Store(iniPath, lines, utf8);
  }

  while (IsBlank(*value)) ++value;
  if (at >= 0) {
    Line& line = lines[static_cast<std::size_t>(at)];
    if (line.value == value) return true;
    const bool crlf = line.raw.size() >= 2 && line.raw.compare(line.raw.size() - 2, 2, "\r\n") == 0;
    const bool lf = !crlf && !line.raw.empty() && line.raw.back() == '\n';
    line = ParseLine(line.spelled + "=" + Encode(value, utf8) +
                         (crlf ? "\r\n"
                          : lf ? "\n"
                               : ""),
                     utf8);
    return Store(iniPath, lines, utf8);
  }

  Line added = ParseLine(Encode(keyName + "=" + value, utf8) + "\r\n", utf8);
  if (!range.found) {
    if (!lines.empty()) EndWithNewline(&lines.back());
    lines.push_back(ParseLine(Encode("[" + sectionName + "]", utf8) + "\r\n", utf8));
    lines.push_back(std::move(added));
    return Store(iniPath, lines, utf8);
  }
  // After the section's last key, so comments and blank lines that lead into
  // the next section stay with it.
  std::size_t insert = range.begin;
  for (std::size_t i = range.begin; i < range.end; ++i) {
    if (lines[i].kind == Line::Kind::kKey) insert = i + 1;
  }
  if (insert > 0) EndWithNewline(&lines[insert - 1]);
  lines.insert(lines.begin() + static_cast<long>(insert), std::move(added));
  return Store(iniPath, lines, utf8);
}

}  // namespace quorvan::platform
