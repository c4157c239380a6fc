#include <gtest/gtest.h>

#include "kits/common/KitError.h"
#include "kits/common/TextSink.h"

namespace quorvan::kits {
namespace {

TEST(KitError, PacksModuleGroupAndLocationIntoTheLastErrorWord) {
  const KitError e(KitModule::Docx, KitStep::XmlSyntax, 0x0123);
  EXPECT_EQ(e.Code(), 0x20030123u);
  const KitError back = KitError::FromCode(0x2A020123);
  EXPECT_EQ(back.Module(), 2u);
  EXPECT_EQ(back.Group(), 0x2Au);
  EXPECT_EQ(back.Location(), 0x123u);
  EXPECT_TRUE(KitError().Ok());
  EXPECT_EQ(KitError().Code(), 0u);
  // A module already named stays; a failure without one takes the caller's.
  EXPECT_EQ(e.InModule(KitModule::Odt).Module(), 3u);
  EXPECT_EQ(QUORVAN_KIT_FAIL(ZipInflate).InModule(KitModule::Odt).Module(), 4u);
  EXPECT_TRUE(KitError().InModule(KitModule::Odt).Ok());
}

TEST(TextSink, WritesWindows1252WithParagraphsBetweenText) {
  TextSink sink;
  sink.ParagraphEnd();  // nothing before: no break
  sink.Utf8("caf\xC3\xA9 Z\xC3\xBCrich \xE2\x82\xAC \xE2\x98\x83 \xF0\x9F\x98\x80 \xC3");
  sink.ParagraphEnd();
  sink.ParagraphEnd();
  sink.Unicode(0x0161);
  sink.Unicode(0);  // never a NUL in the text
  sink.Tab();
  sink.Byte(0xE9);
  sink.Utf8("a\nb");
  sink.ParagraphEnd();  // trailing: dropped
  EXPECT_EQ(sink.Take(),
            "caf\xE9 Z\xFCrich \x80 ? ?? ?\r\n\r\n\x9A\t\xE9"
            "a b");
}

TEST(TextSink, StopsAtItsCeiling) {
  TextSink sink(10);
  sink.Utf8("12345678");
  sink.ParagraphEnd();
  sink.Utf8("9");  // the break and the character do not fit together
  EXPECT_TRUE(sink.Overflowed());
  EXPECT_EQ(sink.Take(), "12345678");
}

}  // namespace
}  // namespace quorvan::kits
