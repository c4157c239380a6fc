#include <gtest/gtest.h>

#include <random>

#include "DocumentBuilders.h"
#include "kits/common/ZipReader.h"

namespace quorvan::kits {
namespace {

using testing::MakeZip;
using testing::ZipMember;
using namespace std::string_literals;

KitError ExtractOne(const std::string& archive, const std::string& name, std::string& out,
                    std::uint64_t ceiling = ZipReader::kDefaultMemberCeiling) {
  ZipReader zip(Bytes(archive.data(), archive.size()), ceiling);
  if (KitError e = zip.Open(); e.failed()) return e;
  return zip.Extract(name, out);
}

TEST(ZipReader, ReadsStoredAndDeflatedMembers) {
  const std::string big(100000, 'x');
  const std::string archive = MakeZip({{"a.txt", "stored text", false}, {"dir/b.xml", big, true}});
  ZipReader zip(Bytes(archive.data(), archive.size()));
  ASSERT_TRUE(zip.Open().Ok());
  ASSERT_EQ(zip.Entries().size(), 2u);
  std::string out;
  EXPECT_TRUE(zip.Extract("a.txt", out).Ok());
  EXPECT_EQ(out, "stored text");
  EXPECT_TRUE(zip.Extract("dir/b.xml", out).Ok());
  EXPECT_EQ(out, big);
  EXPECT_EQ(zip.Extract("missing", out).Step(), KitStep::ZipMemberMissing);
}

TEST(ZipReader, FindsTheEndRecordBehindAComment) {
  std::string archive = MakeZip({{"a", "alpha", true}});
  archive[archive.size() - 2] = 5;  // comment length
  archive += "hello";
  std::string out;
  EXPECT_TRUE(ExtractOne(archive, "a", out).Ok());
  EXPECT_EQ(out, "alpha");
}

// Damaged archives: each fails at the step named, and never reads out of range.
TEST(ZipReader, RefusesDamagedArchives) {
  const std::string good = MakeZip({{"m", std::string(5000, 'q'), true}});
  const std::size_t cd = good.size() - 22 - 46 - 1;  // central header of the one member
  struct Case {
    const char* what;
    std::string bytes;
    KitStep step;
  };
  auto patched = [&good](std::size_t at, std::string bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  const std::vector<Case> cases = {
      {"empty", "", KitStep::ZipEndRecord},
      {"no end record", good.substr(0, good.size() - 22), KitStep::ZipEndRecord},
      {"truncated before the directory", good.substr(0, 40) + good.substr(good.size() - 22),
       KitStep::ZipCentralDirectory},
      {"directory offset past the end", patched(good.size() - 6, "\xFF\xFF\x00\x00"s),
       KitStep::ZipCentralDirectory},
      {"ZIP64 marker", patched(good.size() - 12, "\xFF\xFF\xFF\xFF"s), KitStep::ZipUnsupported},
      {"two disks", patched(good.size() - 18, "\x01\x00"s), KitStep::ZipUnsupported},
      {"local header offset past the end", patched(cd + 42, "\x00\x00\x10\x00"s),
       KitStep::ZipLocalHeader},
      {"compressed size past the end", patched(cd + 20, "\x00\x00\x10\x00"s),
       KitStep::ZipLocalHeader},
      {"unknown method", patched(cd + 10, "\x0C\x00"s), KitStep::ZipUnsupported},
      {"encrypted", patched(cd + 8, "\x01\x00"s), KitStep::ZipUnsupported},
      {"wrong checksum", patched(cd + 16, "\x00\x00\x00\x00"s), KitStep::ZipChecksum},
      {"declared size smaller than the data", patched(cd + 24, "\x10\x00\x00\x00"s),
       KitStep::ZipCeiling},
      {"declared size larger than the data", patched(cd + 24, "\x10\x27\x00\x00"s),
       KitStep::ZipInflate},
      {"damaged deflate data", patched(31, std::string(8, '\xFF')), KitStep::ZipInflate},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    const KitError e = ExtractOne(c.bytes, "m", out);
    EXPECT_EQ(e.Step(), c.step) << c.what << " group " << e.Group();
    EXPECT_TRUE(out.empty() || out == "stale") << c.what;
  }
}

// Deflate stores incompressible bytes nearly as they are, so such a member's
// compressed size is about its own size. Around 4 MiB, 1032 times that size
// (the most deflate can expand) passes 2^32: the bound must not wrap in 32 bits.
TEST(ZipReader, ReadsIncompressibleMembersAroundFourMegabytes) {
  std::mt19937 random(7);
  for (const std::size_t size : {4161500u, 4163000u, 4165000u}) {
    std::string noise(size, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::string out;
    EXPECT_TRUE(ExtractOne(MakeZip({{"noise", noise, true}}), "noise", out).Ok()) << size;
    EXPECT_TRUE(out == noise) << size;
  }
}

TEST(ZipReader, HoldsMembersToTheCeiling) {
  // 64 MiB of zeros deflate to about 64 KiB: a small archive, a large member.
  const std::string zeros(64u << 20, '\0');
  const std::string honest = MakeZip({{"bomb", zeros, true}});
  std::string out;
  EXPECT_EQ(ExtractOne(honest, "bomb", out, 1u << 20).Step(), KitStep::ZipCeiling);
  EXPECT_TRUE(out.empty());
  // The same member claiming to be small: it is caught when it inflates past its claim.
  const std::string lying = MakeZip({{"bomb", zeros, true, 1000}});
  EXPECT_EQ(ExtractOne(lying, "bomb", out, 1u << 20).Step(), KitStep::ZipCeiling);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace quorvan::kits
