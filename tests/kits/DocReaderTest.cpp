// Word 97-2003 documents: the compound file and the piece table.
#include "DocumentBuilders.h"
#include "WordTestSupport.h"
#include "kits/common/CompoundFile.h"

namespace quorvan::kits {
namespace {

using namespace testing;

// Each case gives a name, a built .doc and the expected text as Windows-1252 bytes with \r\n line
// ends. Trailing paragraph marks leave no line end behind, as "Thank you.\r" and "Head\r\r" show.
TEST(DocReader, ExtractsTheDocumentText) {
  const std::u16string longText(3000, u'w');  // with its FIB, a stream outside the mini stream
  // The cases pin down the character rules. 0x07 and 0x0B end a line, so a cell mark followed by a
  // row mark gives an empty line. 0x1E becomes '-' and 0x1F vanishes. In a field only the text
  // between 0x14 and 0x15 survives, and a field nested in an instruction, such as DATE inside IF,
  // is dropped together with it. 16-bit characters that have no Windows-1252 byte become '?'.
  ExpectTexts(
      {
          {"plain paragraph", MakeWordDocument({{u"Dear reader,\rThank you.\r"}}),
           "Dear reader,\r\nThank you."},
          {"accented, 8-bit piece", MakeWordDocument({{u"caf\u00E9 Z\u00FCrich \u20AC\r"}}),
           Cp1252("café Zürich €")},
          {"16-bit piece outside the code page", MakeWordDocument({{u"\u4E2D \u0160\r", false}}),
           "? \x8A"},
          {"mixed pieces", MakeWordDocument({{u"one "}, {u"two\u2019s ", false}, {u"three"}}),
           "one two\x92s three"},
          {"table cells and specials",
           MakeWordDocument({{u"A1\x07"
                              u"B1\x07\x07"
                              u"a\x0B"
                              u"b\tc\x1E"
                              u"d\x1F"
                              u"e"}}),
           "A1\r\nB1\r\n\r\na\r\nb\tc-de"},
          {"fields: results kept, instructions left out",
           MakeWordDocument({{u"See \x13 HYPERLINK \"x\" \x14the site\x15. Page \x13PAGE\x14"
                              u"7\x15, "
                              u"\x13 IF \x13 DATE \x14"
                              u"2026\x15 = 1 \x14nested\x15!"}}),
           "See the site. Page 7, nested!"},
          {"header story after the main text", MakeWordDocument({{u"Body\r"}, {u"Head\r\r"}}, 5),
           "Body\r\nHead"},
          {"large stream outside the mini stream", MakeWordDocument({{longText}}),
           std::string(3000, 'w')},
      },
      WordFormat::Doc);
}

TEST(DocReader, RefusesBrokenFiles) {
  const std::string good = MakeWordDocument({{u"text"}});
  // 8192 bytes is over the 4096-byte cutoff, so the stream gets 16 regular sectors. Pointing its
  // fourth sector back at its second makes the chain run second, third, fourth, second and so on
  // without end.
  CompoundLayout looping = MakeCompoundFile({{"WordDocument", std::string(8192, 'x')}});
  SetFatEntry(looping, looping.streamStarts[0] + 3, looping.streamStarts[0] + 1);
  CompoundLayout outOfRange = MakeCompoundFile({{"WordDocument", std::string(8192, 'x')}});
  // Sector 0x00FFFFFF lies far past the end of this small file.
  SetFatEntry(outOfRange, outOfRange.streamStarts[0] + 2, 0x00FFFFFF);
  std::string encrypted = MakeCompoundFile({{"WordDocument",
                                             [] {
                                               std::string s(1024, '\0');
                                               // The first three bytes match what MakeWordDocument
                                               // writes at offsets 0 and 2, so the identifier check
                                               // passes. The header then differs from a good one in
                                               // byte 11, which the test expects to be reported as
                                               // encryption.
                                               s[0] = '\xEC', s[1] = '\xA5', s[2] = '\xC1',
                                               s[11] = 0x01;
                                               return s;
                                             }()}})
                              .bytes;
  std::string oldVersion = MakeCompoundFile({{"WordDocument",
                                              [] {
                                                std::string s(1024, '\0');
                                                // The identifier is the same, but the version byte
                                                // at offset 2 is 0x65 instead of the builder's 0xC1.
                                                s[0] = '\xEC', s[1] = '\xA5',
                                                s[2] = 0x65;  // Word 6
                                                return s;
                                              }()}})
                               .bytes;
  std::string badHeader = good;
  // The builder writes 9 here, for 512-byte sectors; 10 asks for 1024-byte sectors.
  badHeader[30] = 10;  // sector shift
  // Cutting at 700 bytes keeps the header but not the FAT, which MakeCompoundFile writes after
  // every other sector. Cutting at 512 bytes leaves the header with no sectors at all.
  ExpectErrors({
      {"truncated file", good.substr(0, 700), KitModule::Doc, KitStep::CfbFat},
      {"header only", good.substr(0, 512), KitModule::Doc, KitStep::CfbHeader},
      {"bad sector size", badHeader, KitModule::Doc, KitStep::CfbHeader},
      {"FAT chain loops", looping.bytes, KitModule::Doc, KitStep::CfbChain},
      {"FAT chain leaves the file", outOfRange.bytes, KitModule::Doc, KitStep::CfbChain},
      {"no WordDocument stream", MakeCompoundFile({{"Workbook", "x"}}).bytes, KitModule::Doc,
       KitStep::CfbStreamMissing},
      {"not a Word FIB", MakeCompoundFile({{"WordDocument", std::string(1024, 'x')}}).bytes,
       KitModule::Doc, KitStep::DocFib},
      {"encrypted", encrypted, KitModule::Doc, KitStep::DocEncrypted},
      {"before Word 97", oldVersion, KitModule::Doc, KitStep::DocVersion},
  });
}

TEST(CompoundFile, ReadsRootStreamsOnly) {
  // The 16-byte stream lands in the mini stream and the 5000-byte one in regular sectors, so both
  // read paths are covered.
  const CompoundLayout file =
      MakeCompoundFile({{"Small", "mini stream data"}, {"Big", std::string(5000, 'b')}});
  CompoundFile storage(Bytes(file.bytes.data(), file.bytes.size()));
  ASSERT_TRUE(storage.Open().Ok());
  std::string out;
  EXPECT_TRUE(storage.ReadStream("small", out).Ok()) << "names compare without case";
  EXPECT_EQ(out, "mini stream data");
  EXPECT_TRUE(storage.ReadStream("Big", out).Ok());
  EXPECT_EQ(out, std::string(5000, 'b'));
  // The root entry is a storage, not a stream, so ReadStream does not find it.
  EXPECT_EQ(storage.ReadStream("Root Entry", out).Step(), KitStep::CfbStreamMissing);
}

}  // namespace
}  // namespace quorvan::kits
