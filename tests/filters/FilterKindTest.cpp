/*
 * Checks how EngineCore picks a filter kind for a file name from the ExtensionMap settings loaded
 * by LoadExtensionMap. Only the text after the last dot is looked up, without regard to case in
 * the name, the key or the value.
 */
#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "core/EngineCore.h"

namespace quorvan {
namespace {

TEST(FilterKindTest, ChoosesByLastExtensionWithoutRegardToCase) {
  test::TestEnv env;
  env.SetSetting("ExtensionMap", "txt", "@text");
  env.SetSetting("ExtensionMap", "DOC", "@Word");
  env.SetSetting("ExtensionMap", "xls", "@excel");
  env.SetSetting("ExtensionMap", "htm", "@HTML");
  env.SetSetting("ExtensionMap", "pdf", "@PDF");
  env.SetSetting("ExtensionMap", "epub", "@Epub");
  env.SetSetting("ExtensionMap", "ps", "@postscript");
  env.SetSetting("ExtensionMap", "profile", "@text");
  env.SetSetting("ExtensionMap", "rtf", "");
  EngineCore core;
  core.LoadExtensionMap();
  // Nine settings are written, and the one for rtf has an empty value, so it is not loaded: 9 - 1
  // = 8.
  EXPECT_EQ(core.extensionMap().size(), 8u) << "an empty value is not loaded";

  struct Case {
    const char* name;
    FilterKind kind;
  };
  const Case cases[] = {
      {"report", kFilterNone},     {"a.txt", kFilterText},      {"a.b.TXT", kFilterText},
      {"letter.doc", kFilterWord}, {"sheet.XLS", kFilterExcel}, {"page.htm", kFilterHtml},
      {"a.pdf", kFilterPdf},       {".profile", kFilterText},   {"a.", kFilterNone},
      {"a.txt.bak", kFilterNone},  {"a.rtf", kFilterNone},      {"txt", kFilterNone},
      {"a.ps", kFilterNone},       {"book.EPUB", kFilterEpub},
  };
  // A name with no dot, a trailing dot, an unmapped last extension or an empty mapping yields
  // kFilterNone. A leading dot, as in ".profile", still marks an extension. "ps" is among the 8
  // loaded entries, yet its name still gives kFilterNone.
  for (const Case& c : cases) EXPECT_EQ(core.FilterKindFor(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace quorvan
