/*
 * Checks the filter that MakeFilter returns for kFilterPdf, against documents built in memory by
 * PdfBuilder. Text drawn on the page is delivered through the same Open, Read and Close calls as
 * the other filters. A document that cannot be read still opens with 0 and delivers no text; the
 * cause is put in readProblem and written to the input log.
 */
#include <gtest/gtest.h>

#include <string>

#include "PdfBuilder.h"
#include "common/TestEnv.h"
#include "filters/DeliveredText.h"
#include "filters/FilterFactory.h"

namespace quorvan {
namespace {

using kits::testing::PdfBuilder;

TEST(PdfFilterTest, DeliversTheKitsTextWithLineEndsAsBlanks) {
  test::TestEnv env;
  env.WriteFile(
      "two.pdf",
      PdfBuilder::OnePage("BT /F1 10 Tf 14 TL (first line) Tj T* (caf\\351) Tj ET").Classic());
  std::unique_ptr<DocumentFilter> filter = MakeFilter(nullptr, kFilterPdf);
  ASSERT_NE(filter, nullptr);
  ASSERT_EQ(filter->Open(env.Path("two.pdf").c_str(), 0, 0), 0);
  // The octal escape \351 in the PDF string is the byte E9. The move to the next line (T*) shows
  // up as blanks between the two strings. Reads of 3 bytes must give the same text.
  EXPECT_EQ(test::DeliveredText(*filter, 3), "first line  caf\xE9");
  EXPECT_TRUE(filter->readProblem().empty());
  filter->Close();
}

TEST(PdfFilterTest, AnUnreadableDocumentIsLoggedAndIndexedWithoutWords) {
  test::TestEnv env;
  env.SetSetting("debug", "inputlog", env.Path("input.log").c_str());
  env.WriteFile("locked.pdf",
                PdfBuilder::OnePage("BT /F1 10 Tf (secret) Tj ET")
                    .Classic("/Encrypt << /Filter /Standard /V 1 /R 2 /U <00> /O <00> /P -4 >>"));
  env.WriteFile("fake.pdf", "plain text, not a PDF");
  std::unique_ptr<DocumentFilter> filter = MakeFilter(nullptr, kFilterPdf);
  // Open returns 0 for an encrypted document; the failure shows only as empty text and
  // readProblem.
  ASSERT_EQ(filter->Open(env.Path("locked.pdf").c_str(), 0, 0), 0);
  EXPECT_EQ(test::DeliveredText(*filter, 64), "");
  EXPECT_EQ(filter->readProblem(),
            "PDF reader: PDF: it is protected by a password, or encrypted in a way the reader does "
            "not know");
  ASSERT_EQ(filter->Open(env.Path("fake.pdf").c_str(), 0, 0), 0);
  EXPECT_EQ(test::DeliveredText(*filter, 64), "");
  // A missing file also opens with 0 here, unlike the text filter, and readProblem carries the
  // system error number.
  ASSERT_EQ(filter->Open(env.Path("missing.pdf").c_str(), 0, 0), 0);
  EXPECT_EQ(filter->readProblem(), "PDF reader: the file cannot be opened (error 2)");
  const std::string log = env.ReadFile("input.log");
  // The log holds the reader's failure line for the unreadable file, the path of the non-PDF file
  // in parentheses, and the open error for the missing one.
  EXPECT_NE(log.find("PDF reader unable to read file (Module:9 Group:b1 Location:"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("(" + env.Path("fake.pdf") + ")"), std::string::npos) << log;
  EXPECT_NE(log.find("Unable to open file (Error No: 2)"), std::string::npos) << log;
}

}  // namespace
}  // namespace quorvan
