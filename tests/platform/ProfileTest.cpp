// The private-profile rules, checked against the same tables on every
// platform (on Windows they exercise the system's own functions).

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <filesystem>
#endif

#include "common/TestEnv.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

namespace quorvan::platform {
namespace {

using namespace std::string_literals;

// One read of ProfileReadString and what it must give; used both alone and through
// ProfileReadStrings.
struct ReadCase {
  const char* label;
  const char* ini;      // file contents; null: no file
  const char* section;  // null: the list of sections
  const char* key;      // null: the list of keys
  const char* fallback;
  // Size of the buffer handed to the read; the test's buffer has four more bytes to catch
  // overruns.
  std::uint32_t capacity;
  std::string expected;  // the buffer up to and including the final NUL(s)
  // The returned count. A value counts without its NUL, e.g. "v w" gives 3. A list counts every
  // byte but the last NUL, e.g. "s\0t u\0\0" gives 6. A cut list gives capacity minus 2, e.g. 5
  // for capacity 7.
  std::uint32_t result;
};

const std::vector<ReadCase>& ReadCases() {
  // Cases worth tracing: "quoted value cut at its closing quote" gives only "abc" at capacity 5,
  // as at capacity 4, while capacity 6 fits all of "abcd". "utf-8 text" shows a file after the
  // UTF-8 mark read back as single-byte text, with "?" where no byte exists, so eight characters
  // come back.
  static const std::vector<ReadCase> cases = {
      {"plain", "[s]\r\nk=v\r\n", "s", "k", "d", 64, "v\0"s, 1},
      {"names ignore case", "[SeC]\r\nKeY=v\r\n", "sEc", "kEy", "d", 64, "v\0"s, 1},
      {"blanks trimmed", "[s]\r\n  k \t=   v w  \r\n", "s", "k", "d", 64, "v w\0"s, 3},
      {"query names trimmed", "[s]\r\nk=v\r\n", " s ", " k ", "d", 64, "v\0"s, 1},
      {"lf line ends", "[s]\nk=v\n", "s", "k", "d", 64, "v\0"s, 1},
      {"no final line end", "[s]\r\nk=v", "s", "k", "d", 64, "v\0"s, 1},
      {"double quotes removed", "[s]\r\nk=\" a b \"\r\n", "s", "k", "d", 64, " a b \0"s, 5},
      {"single quotes removed", "[s]\r\nk='x'\r\n", "s", "k", "d", 64, "x\0"s, 1},
      {"unpaired quote kept", "[s]\r\nk=\"abc\r\n", "s", "k", "d", 64, "\"abc\0"s, 4},
      {"mixed quotes kept", "[s]\r\nk=\"abc'\r\n", "s", "k", "d", 64, "\"abc'\0"s, 5},
      {"only the outer pair", "[s]\r\nk=\"a\"b\"\r\n", "s", "k", "d", 64, "a\"b\0"s, 3},
      {"lone quote kept", "[s]\r\nk=\"\r\n", "s", "k", "d", 64, "\"\0"s, 1},
      {"equals in value", "[s]\r\nk=a=b\r\n", "s", "k", "d", 64, "a=b\0"s, 3},
      {"empty value is not the default", "[s]\r\nk=\r\n", "s", "k", "d", 64, "\0"s, 0},
      {"missing key", "[s]\r\nk=v\r\n", "s", "other", "dflt", 64, "dflt\0"s, 4},
      {"missing section", "[s]\r\nk=v\r\n", "t", "k", "dflt", 64, "dflt\0"s, 4},
      {"missing file", nullptr, "s", "k", "dflt", 64, "dflt\0"s, 4},
      {"null default", "[s]\r\n", "s", "k", nullptr, 64, "\0"s, 0},
      {"default loses trailing blanks", "[s]\r\n", "s", "k", "d  ", 64, "d\0"s, 1},
      {"quoted default", "[s]\r\n", "s", "k", "'d'", 64, "d\0"s, 1},
      {"comment is no key", "[s]\r\n;k=c\r\n", "s", "k", "d", 64, "d\0"s, 1},
      {"comment found by its own name", "[s]\r\n;k=c\r\n", "s", ";k", "d", 64, "c\0"s, 1},
      {"indented comment", "[s]\r\n  ; k=c\r\nk=v\r\n", "s", "k", "d", 64, "v\0"s, 1},
      {"key of another section", "[s]\r\n[t]\r\nk=v\r\n", "s", "k", "d", 64, "d\0"s, 1},
      {"first of two sections", "[s]\r\nk=1\r\n[S]\r\nk=2\r\n", "s", "k", "d", 64, "1\0"s, 1},
      {"first of two keys", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "d", 64, "1\0"s, 1},
      {"quoted value cut at its closing quote", "[s]\r\nk='abcd'\r\n", "s", "k", "d", 5, "abc\0"s,
       3},
      {"section name with blanks", "[ s ]\r\nk=v\r\n", "s", "k", "d", 64, "v\0"s, 1},
      {"section list of names with blanks", "[ s ]\r\n[\tt u ]\r\n", nullptr, nullptr, "d", 64,
       "s\0t u\0\0"s, 6},
      {"text after the section", "[s] ; note\r\nk=v\r\n", "s", "k", "d", 64, "v\0"s, 1},
      {"line without value", "[s]\r\nk\r\n", "s", "k", "d", 64, "d\0"s, 1},
      {"keys before any section", "k=v\r\n[s]\r\n", "", "k", "d", 64, "v\0"s, 1},
      {"utf-8 mark", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", "d", 64, "v\0"s, 1},
      {"utf-8 text", "\xEF\xBB\xBF[s\xC3\xA9]\r\nk=caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\r\n",
       "s\xE9", "k", "d", 64, "caf\xE9 \x80 ?\0"s, 8},
      {"ansi text", "[s\xE9]\r\nk=caf\xE9\r\n", "S\xE9", "k", "d", 64, "caf\xE9\0"s, 4},
      {"only ascii letters fold", "[s\xE9]\r\nk=caf\xE9\r\n", "s\xC9", "k", "d", 64, "d\0"s, 1},
      {"value cut", "[s]\r\nk=abcdef\r\n", "s", "k", "d", 4, "abc\0"s, 3},
      {"value exactly fits", "[s]\r\nk=abc\r\n", "s", "k", "d", 4, "abc\0"s, 3},
      {"default cut", "[s]\r\n", "s", "k", "hello", 3, "he\0"s, 2},
      {"capacity one", "[s]\r\nk=abc\r\n", "s", "k", "d", 1, "\0"s, 0},
      {"quoted value fits", "[s]\r\nk='abcd'\r\n", "s", "k", "d", 6, "abcd\0"s, 4},
      {"quoted value cut", "[s]\r\nk='abcd'\r\n", "s", "k", "d", 4, "abc\0"s, 3},
      {"key list", "[s]\r\na=1\r\n\r\n;c=1\r\nB = 2\r\n[t]\r\nc=3\r\n", "s", nullptr, "d", 64,
       "a\0B\0\0"s, 4},
      {"key list skips lines without value", "[s]\r\nalone\r\nk=v\r\n", "s", nullptr, "d", 64,
       "k\0\0"s, 2},
      {"key list of missing section", "[s]\r\nk=v\r\n", "t", nullptr, "d", 64, "d\0"s, 1},
      {"key list of empty section", "[s]\r\n[t]\r\nk=v\r\n", "s", nullptr, "", 64, "\0"s, 0},
      {"key list of missing file", nullptr, "s", nullptr, "", 64, "\0"s, 0},
      {"key list cut in a name", "[s]\r\nabc=1\r\ndefgh=2\r\n", "s", nullptr, "", 7, "abc\0d\0\0"s,
       5},
      {"key list cut between names", "[s]\r\nabc=1\r\ndefgh=2\r\n", "s", nullptr, "", 6, "abc\0\0"s,
       4},
      {"key list cut in the first name", "[s]\r\nabcdef=1\r\n", "s", nullptr, "", 4, "ab\0\0"s, 2},
      {"section list", ";top\r\n[one]\r\nk=v\r\n[Two]\r\n", nullptr, nullptr, "d", 64,
       "one\0Two\0\0"s, 8},
      {"section list cut", "[one]\r\n[two]\r\n", nullptr, nullptr, "d", 7, "one\0t\0\0"s, 5},
      {"section list of missing file", nullptr, nullptr, nullptr, "d", 64, "\0"s, 0},
  };
  // Static so both read tests walk the same cases.
  return cases;
}

TEST(Profile, ReadRules) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.label);
    // A fresh scratch folder per case, so no file is left over from the case before.
    test::TestEnv env;
    const std::string ini = env.Path("p.ini");
    if (c.ini != nullptr) env.WriteFile("p.ini", c.ini);
    // The '#' bytes show what the read wrote; anything unwritten stays '#'.
    std::vector<char> buffer(c.capacity + 4, '#');
    const std::uint32_t result =
        ProfileReadString(c.section, c.key, c.fallback, buffer.data(), c.capacity, ini.c_str());
    EXPECT_EQ(result, c.result);
    // Only the expected length is compared; bytes after the terminating NUL(s), within the
    // capacity, may hold anything.
    EXPECT_EQ(std::string(buffer.data(), c.expected.size()), c.expected);
    // Nothing is written beyond the capacity.
    EXPECT_EQ(std::string(buffer.data() + c.capacity, 4), "####");
  }
}

// Several values read at once are each the value ProfileReadString gives,
// whatever else is asked for with them.
TEST(Profile, ReadingSeveralValuesAtOnceGivesEachAsReadAlone) {
  for (const ReadCase& c : ReadCases()) {
    // Lists need a null section or key, which ProfileReadStrings does not take here.
    if (c.section == nullptr || c.key == nullptr) continue;  // lists are read alone
    SCOPED_TRACE(c.label);
    test::TestEnv env;
    const std::string ini = env.Path("p.ini");
    if (c.ini != nullptr) env.WriteFile("p.ini", c.ini);
    // The case's value sits between a value from a missing section and one of a missing key with a
    // blank-padded default, so any state carried from one lookup to the next would show.
    const ProfileValue wanted[] = {{"absent section", "k", "first default"},
                                   {c.section, c.key, c.fallback},
                                   {c.section, "absent key", "d  "}};
    const std::vector<std::string> values = ProfileReadStrings(wanted, c.capacity, ini.c_str());
    ASSERT_EQ(values.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      // One byte beyond the capacity stays zero, so even a full buffer reads as a terminated
      // string.
      std::vector<char> buffer(c.capacity + std::size_t{1}, '\0');
      const std::uint32_t length =
          ProfileReadString(wanted[i].section, wanted[i].key, wanted[i].defaultValue, buffer.data(),
                            c.capacity, ini.c_str());
      // Each batched value must equal the first `length` bytes of the single read: no terminator
      // and nothing past it.
      EXPECT_EQ(values[i], std::string(buffer.data(), length)) << i;
    }
    // The expected buffer cut at the count, e.g. "v" out of "v\0".
    EXPECT_EQ(values[1], c.expected.substr(0, c.result));
  }
  // A file that cannot be reached gives the defaults; no room gives nothing.
  test::TestEnv env;
  const ProfileValue wanted[] = {{"s", "k", "dflt"}, {"s", "k2", "d2"}};
  // An unreachable file is not an error: each entry falls back to its default.
  EXPECT_EQ(ProfileReadStrings(wanted, 16, env.Path("none\\p.ini").c_str()),
            (std::vector<std::string>{"dflt", "d2"}));
  env.WriteFile("p.ini", "[s]\r\nk=v\r\n");
  // Capacity 0 gives empty strings even though "k" exists.
  EXPECT_EQ(ProfileReadStrings(wanted, 0, env.Path("p.ini").c_str()),
            (std::vector<std::string>{"", ""}));
}

TEST(Profile, ZeroCapacityCopiesNothing) {
  test::TestEnv env;
  env.WriteFile("p.ini", "[s]\r\nk=v\r\n");
  char buffer[2] = {'#', '#'};
  // With no room the count is 0 and not even a terminator is written.
  EXPECT_EQ(ProfileReadString("s", "k", "d", buffer, 0, env.Path("p.ini").c_str()), 0u);
  EXPECT_EQ(buffer[0], '#');
}

TEST(Profile, FileInMissingFolderGivesDefault) {
  test::TestEnv env;
  char buffer[16];
  // A folder that does not exist is treated like a missing file: the default comes back with its
  // length, 4.
  EXPECT_EQ(
      ProfileReadString("s", "k", "dflt", buffer, sizeof buffer, env.Path("none\\p.ini").c_str()),
      4u);
  EXPECT_STREQ(buffer, "dflt");
}

// One call of ProfileWriteString and the file it must leave behind.
struct WriteCase {
  const char* label;
  const char* before;  // null: no file
  const char* section;
  const char* key;
  // Null deletes the key; with a null key too, the whole section goes.
  const char* value;
  const char* after;  // null: no file afterwards
};

const std::vector<WriteCase>& WriteCases() {
  // Every untouched line is kept, comments included. A replaced value keeps the key's spelling and
  // place. A new key follows its section's last key, before the next section. A new section goes
  // at the end. A file starting with the UTF-8 mark stays UTF-8, single-byte input stored encoded.
  // A value equal to the old one leaves the line, spaces and all, as it was.
  static const std::vector<WriteCase> cases = {
      {"creates file and section", nullptr, "s", "k", "v", "[s]\r\nk=v\r\n"},
      {"replaces a value in place", "; head\r\n[s]\r\nk=old\r\n; note\r\n[t]\r\nx=1\r\n", "s", "k",
       "new", "; head\r\n[s]\r\nk=new\r\n; note\r\n[t]\r\nx=1\r\n"},
      {"keeps the key's spelling", "[S]\r\nKey=old\r\n", "s", "KEY", "new", "[S]\r\nKey=new\r\n"},
      {"appends a section", "[s]\r\nk=v\r\n", "t", "x", "1", "[s]\r\nk=v\r\n[t]\r\nx=1\r\n"},
      {"adds a key to its section", "[s]\r\na=1\r\n[t]\r\nx=1\r\n", "s", "b", "2",
       "[s]\r\na=1\r\nb=2\r\n[t]\r\nx=1\r\n"},
      {"adds a key to an empty section", "[s]\r\n[t]\r\nx=1\r\n", "s", "b", "2",
       "[s]\r\nb=2\r\n[t]\r\nx=1\r\n"},
      {"deletes a key", "[s]\r\na=1\r\nb=2\r\n;c\r\n", "s", "a", nullptr, "[s]\r\nb=2\r\n;c\r\n"},
      {"deletes a section", "[s]\r\na=1\r\n[t]\r\nx=1\r\n[u]\r\ny=2\r\n", "t", nullptr, nullptr,
       "[s]\r\na=1\r\n[u]\r\ny=2\r\n"},
      {"deleting a missing key changes nothing", "[s]\r\na=1\r\n", "s", "b", nullptr,
       "[s]\r\na=1\r\n"},
      {"deleting in a missing file creates none", nullptr, "s", "b", nullptr, nullptr},
      {"utf-8 file stays utf-8", "\xEF\xBB\xBF[s]\r\nk=\xC3\xA9\r\n", "s", "k", "\xE0",
       "\xEF\xBB\xBF[s]\r\nk=\xC3\xA0\r\n"},
      {"utf-8 file gains a section", "\xEF\xBB\xBF[s]\r\n", "\xE9", "\xE8", "\x80",
       "\xEF\xBB\xBF[s]\r\n[\xC3\xA9]\r\n\xC3\xA8=\xE2\x82\xAC\r\n"},
      {"writing an equal value changes nothing", "[s]\r\nk = v\r\n", "s", "k", "v",
       "[s]\r\nk = v\r\n"},
  };
  return cases;
}

TEST(Profile, WriteRules) {
  for (const WriteCase& c : WriteCases()) {
    SCOPED_TRACE(c.label);
    test::TestEnv env;
    if (c.before != nullptr) env.WriteFile("p.ini", c.before);
    // Every case reports success, deleting from a missing file included.
    EXPECT_TRUE(ProfileWriteString(c.section, c.key, c.value, env.Path("p.ini").c_str()));
    // A delete must not create the file it was to change.
    ASSERT_EQ(env.Exists("p.ini"), c.after != nullptr);
    if (c.after != nullptr) {
      EXPECT_EQ(env.ReadFile("p.ini"), c.after);
    }
  }
}

#ifndef _WIN32
// Our own writer keeps every line it does not change byte for byte, blank
// lines and spacing included (the Windows functions may tidy them).
TEST(Profile, WriteKeepsOtherLinesExactly) {
  test::TestEnv env;
  // Line ends are "\n" only, with blank lines and uneven spacing, so any rewrite of untouched
  // lines would show.
  env.WriteFile("p.ini", "  ; head \n\n[s]\n  a = 1 \nk=old\n\n\n[t]\n\tx =  y\n");
  ASSERT_TRUE(ProfileWriteString("s", "k", "new", env.Path("p.ini").c_str()));
  ASSERT_TRUE(ProfileWriteString("s", "b", "2", env.Path("p.ini").c_str()));
  // Only the changed and the added lines differ; the added line ends in "\r\n" even here and goes
  // right after "k=new", before the blank lines.
  EXPECT_EQ(env.ReadFile("p.ini"), "  ; head \n\n[s]\n  a = 1 \nk=new\nb=2\r\n\n\n[t]\n\tx =  y\n");
}
#endif

#ifndef _WIN32
// Writing through a symbolic link must change the target and leave the link a link, with the
// target's mode unchanged.
TEST(Profile, WriteFollowsLinksAndKeepsPermissions) {
  namespace fs = std::filesystem;
  test::TestEnv env;
  env.WriteFile("real/p.ini", "[s]\r\n");
  const fs::path real = NativePath(env.Path("real\\p.ini"));
  // An unusual mode, so one recreated with defaults would differ.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, NativePath(env.Path("link.ini")));
  ASSERT_TRUE(ProfileWriteString("s", "k", "v", env.Path("link.ini").c_str()));
  EXPECT_TRUE(fs::is_symlink(NativePath(env.Path("link.ini"))));
  EXPECT_EQ(env.ReadFile("real/p.ini"), "[s]\r\nk=v\r\n");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
#endif

// Four threads each write 20 keys of their own into one section at the same time; every key must
// survive the others' read-change-write.
TEST(Profile, WritersInThreadsLoseNothing) {
  test::TestEnv env;
  const std::string ini = env.Path("p.ini");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &ini] {
      for (int i = 0; i < 20; ++i) {
        const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        // The result is not checked here; the reads below catch any lost key.
        ProfileWriteString("s", key.c_str(), "1", ini.c_str());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 20; ++i) {
      const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
      // Room for "1" and its NUL; a lost key reads back the default "0".
      char buffer[4];
      ProfileReadString("s", key.c_str(), "0", buffer, sizeof buffer, ini.c_str());
      EXPECT_STREQ(buffer, "1") << key;
    }
  }
}

TEST(Profile, WrittenValuesReadBack) {
  test::TestEnv env;
  const std::string ini = env.Path("p.ini");
  // The blank line after "a=1" lies between the section's last key and the next section.
  env.WriteFile("p.ini", "[s]\r\na=1\r\n\r\n[t]\r\nx=1\r\n");
  ASSERT_TRUE(ProfileWriteString("s", "b", "two words", ini.c_str()));
  // "T" and "X" must match "[t]" and "x" case-blind, changing that line rather than adding a
  // section.
  ASSERT_TRUE(ProfileWriteString("T", "X", "9", ini.c_str()));
  char buffer[64];
  ProfileReadString("s", nullptr, "", buffer, sizeof buffer, ini.c_str());
  // The key list shows "b" placed right after "a" in [s].
  EXPECT_EQ(std::string(buffer, 5), "a\0b\0\0"s);
  ProfileReadString("s", "b", "", buffer, sizeof buffer, ini.c_str());
  EXPECT_STREQ(buffer, "two words");
  ProfileReadString("t", "x", "", buffer, sizeof buffer, ini.c_str());
  EXPECT_STREQ(buffer, "9");
}

TEST(Profile, WriteIntoMissingFolderFails) {
  test::TestEnv env;
  // The file cannot be created, so the write reports failure.
  EXPECT_FALSE(ProfileWriteString("s", "k", "v", env.Path("none\\p.ini").c_str()));
}

}  // namespace
}  // namespace quorvan::platform
