// The spreadsheet filter: its walk through the application's object model,
// the text it gathers, its log lines and results, its life with the
// application, and the cap on cells walked. The application is the
// spreadsheet kit served through the automation seam, watched by a recorder
// that can also make one call fail or come back as none.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DocumentBuilders.h"
#include "common/TestEnv.h"
#include "filters/DeliveredText.h"
#include "filters/ExcelFilter.h"
#include "filters/WorkbookAutomation.h"

namespace quorvan {
namespace {

using platform::AutoObject;
using platform::AutoValue;
using platform::InvokeKind;

// Renders one argument as a short token for the journal: "i" plus an Int32 value, true or false,
// "s" for any string (so the temp folder's paths never enter the call text), "e" plus the error
// code in upper-case hex, and "?" for any other type.
std::string Describe(const AutoValue& v) {
  char buffer[32];
  switch (v.type) {
    case AutoValue::Type::Int32: return "i" + std::to_string(v.int32);
    case AutoValue::Type::Boolean: return v.boolean ? "true" : "false";
    case AutoValue::Type::String: return "s";
    case AutoValue::Type::Error:
      std::snprintf(buffer, sizeof buffer, "e%X", v.error);
      return buffer;
    default: return "?";
  }
}

// What the recorder saw, and the one call it tampers with.
struct Journal {
  // Pass forwards the call; Fail returns kAutoException with a default-constructed result; None
  // returns kAutoOk with a default-constructed result; Unsupported returns kAutoOk with a result
  // of type Unsupported.
  enum class Mode { Pass, Fail, None, Unsupported };
  std::vector<std::string> calls;  // "get 1EE", "call 2AA(s,i0,true,e80020004,...)"
  std::string target;              // the call text to tamper with (first occurrence)
  Mode mode = Mode::Pass;
};

// Wraps an automation object, records each Invoke in the shared journal, and wraps each object a
// forwarded call hands back in another Recorder, so calls on workbooks, sheets and cells are
// journaled too.
class Recorder : public AutoObject {
 public:
  Recorder(std::shared_ptr<AutoObject> inner, std::shared_ptr<Journal> journal)
      : inner_(std::move(inner)), journal_(std::move(journal)) {}
  std::int32_t Invoke(std::int32_t dispid, InvokeKind kind, const std::vector<AutoValue>& args,
                      AutoValue& result) override {
    // Builds the call text, e.g. a method call on dispid 0x2AA with a string, Int32 0 and true
    // becomes "call 2AA(s,i0,true)", while a property get with no arguments is just "get 1EE".
    char head[32];
    std::snprintf(head, sizeof head, "%s %X", kind == InvokeKind::Method ? "call" : "get",
                  static_cast<unsigned>(dispid));
    std::string call = head;
    // The parentheses come from the first and last argument, so a call without arguments gets no
    // "()".
    for (std::size_t i = 0; i < args.size(); ++i)
      call += (i == 0 ? "(" : ",") + Describe(args[i]) + (i + 1 == args.size() ? ")" : "");
    journal_->calls.push_back(call);
    // The match is on the whole call text, arguments included.
    if (call == journal_->target && journal_->mode != Journal::Mode::Pass) {
      const Journal::Mode mode = journal_->mode;
      // Mode goes back to Pass before acting, so only the first matching call is tampered with;
      // tests read the mode afterwards to check that the call was made.
      journal_->mode = Journal::Mode::Pass;
      result = AutoValue();
      if (mode == Journal::Mode::Fail) return platform::kAutoException;
      if (mode == Journal::Mode::Unsupported) result.type = AutoValue::Type::Unsupported;
      return platform::kAutoOk;
    }
    const std::int32_t status = inner_->Invoke(dispid, kind, args, result);
    // Child objects share this journal, so their calls land in the same list in call order.
    if (result.type == AutoValue::Type::Object)
      result.object = std::make_shared<Recorder>(result.object, journal_);
    return status;
  }
  std::string LastExceptionText() const override { return inner_->LastExceptionText(); }

 private:
  std::shared_ptr<AutoObject> inner_;
  std::shared_ptr<Journal> journal_;
};

// An empty string stands for an empty cell; anything else is taken as finished cell markup.
std::string Cell(const std::string& content) {
  return content.empty() ? "<table:table-cell/>" : content;
}
std::string Text(const std::string& text) {
  return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
         "</text:p></table:table-cell>";
}
// The value type defaults to float; the value-kinds case also passes percentage.
std::string Number(const char* value, const char* type = "float") {
  return std::string("<table:table-cell office:value-type=\"") + type + "\" office:value=\"" +
         value + "\"/>";
}
std::string Row(const std::vector<std::string>& cells) {
  std::string row = "<table:table-row>";
  for (const std::string& c : cells) row += Cell(c);
  return row + "</table:table-row>";
}
std::string Table(const std::string& rows) { return "<table:table>" + rows + "</table:table>"; }
// A spreadsheet package of a mimetype member and content.xml, with the office, table, text and
// calcext prefixes bound to short URIs.
std::string Ods(const std::string& tables) {
  return kits::testing::MakeZip(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
       {"content.xml",
        "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\" "
        "xmlns:calcext=\"c\"><office:body><office:spreadsheet>" +
            tables + "</office:spreadsheet></office:body></office:document-content>"}});
}

// Name Qty in B2:C2, Apple 3 in B3:C3.
std::string NameQty() {
  // The first row of one empty cell and the empty first cell of each later row put the content at
  // B2:C3.
  return Ods(Table(Row({""}) + Row({"", Text("Name"), Text("Qty")}) +
                   Row({"", Text("Apple"), Number("3")})));
}

// The same in a legacy binary workbook (BIFF8); `globals` go before its sheet.
std::string NameQtyXls(const std::string& globals = "") {
  using namespace kits::testing;
  // Each label record holds the zero-based row and column, a zero field, the text length, a zero
  // byte and the text, so label(1, 1, "Name") lands in B2.
  const auto label = [](std::uint16_t row, std::uint16_t column, const std::string& text) {
    return BiffRecord(0x0204, Le16(row) + Le16(column) + Le16(0) +
                                  Le16(static_cast<std::uint16_t>(text.size())) + '\0' + text);
  };
  // The 0x0203 record puts the double 3 at row 2, column 2, which is C3.
  const std::string cells = label(1, 1, "Name") + label(1, 2, "Qty") + label(2, 1, "Apple") +
                            BiffRecord(0x0203, Le16(2) + Le16(2) + Le16(0) + LeDouble(3));
  return MakeCompoundFile({{"Workbook", MakeBiffStream(0x0600, globals, {{"Sheet1", cells}})}})
      .bytes;
}

class ExcelFilterTest : public ::testing::Test {
 protected:
  // Each test gets an input log in its own temp folder; the filter's log lines land there and
  // TakeLog reads them.
  ExcelFilterTest() { env_.SetSetting("debug", "inputlog", env_.Path("input.log").c_str()); }

  // A filter whose application is the recorded kit application.
  std::unique_ptr<ExcelFilter> MakeFilter() {
    // starts_ counts factory calls, that is, application starts; the tests expect one per filter
    // however many documents it opens.
    return std::make_unique<ExcelFilter>([this] {
      ++starts_;
      return std::make_shared<Recorder>(MakeWorkbookApplication(state_), journal_);
    });
  }
  std::string Put(const std::string& name, const std::string& bytes) {
    env_.WriteFile(name, bytes);
    return env_.Path(name);
  }
  std::string TakeLog() { return env_.TakeFile("input.log"); }

  test::TestEnv env_;
  std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
  std::shared_ptr<WorkbookApplicationState> state_ = std::make_shared<WorkbookApplicationState>();
  int starts_ = 0;
};

// One filter serves every case and reads in 3-byte chunks, so delivered text must carry across
// Read calls; each value comes preceded by a blank.
TEST_F(ExcelFilterTest, GathersTheValuesOfEveryWorksheet) {
  struct Case {
    const char* what;
    std::string workbook;
    std::string text;
  };
  // In the last case true reads as -1, the date as 3/1/2024 8:05:09 AM, and characters the code
  // page lacks as "?".
  const std::vector<Case> cases = {
      {"the B2:C3 sheet", NameQty(), " Name Qty Apple 3"},
      {"empty cells inside the used range add nothing",
       Ods(Table(Row({Text("a"), "", Text("c")}) + Row({"", "", ""}) + Row({"", Text("d")}))),
       " a c d"},
      {"a line break in a value becomes a blank",
       Ods(Table(Row({Text("two<text:line-break/>lines")}))), " two lines"},
      {"two worksheets in order, nothing between them",
       Ods(Table(Row({Text("one")})) + Table(Row({Text("two"), Number("2")}))), " one two 2"},
      {"an empty workbook", Ods(Table(Row({""}))), ""},
      {"each value kind as the standard conversion renders it",
       Ods(Table(Row({Number("1.5"), Number("-2"), Number("0.25", "percentage"),
                      "<table:table-cell office:value-type=\"boolean\" "
                      "office:boolean-value=\"true\"/>",
                      "<table:table-cell office:value-type=\"date\" "
                      "office:date-value=\"2024-03-01T08:05:09\"/>",
                      "<table:table-cell calcext:value-type=\"error\"><text:p>#N/A</text:p>"
                      "</table:table-cell>",
                      Text("Z\xC3\xBCrich \xE2\x82\xAC \xC5\x81\xC3\xB3"
                           "d\xC5\xBA")}))),
       " 1.5 -2 0.25 -1 3/1/2024 8:05:09 AM #N/A Z\xFCrich \x80 ?\xF3"
       "d?"},
  };
  auto filter = MakeFilter();
  for (const Case& c : cases) {
    const std::string path = Put("book.ods", c.workbook);
    ASSERT_EQ(filter->Open(path.c_str(), 0, 0), 0) << c.what;
    EXPECT_EQ(test::DeliveredText(*filter, 3), c.text) << c.what;
    filter->Close();
    EXPECT_EQ(TakeLog(), "") << c.what;
  }
  // After all the Close calls the application holds no workbook open.
  EXPECT_EQ(state_->openWorkbooks, 0);
}

// The journal must match exactly, so a missing, extra or reordered call fails the test.
TEST_F(ExcelFilterTest, WalksTheObjectModelByDispid) {
  const std::string path = Put("walk.ods", Ods(Table(Row({Text("x"), ""}))));
  auto filter = MakeFilter();
  ASSERT_EQ(filter->Open(path.c_str(), 0, 0), 0);
  // The error argument 0x80020004 is what the filter passes for each optional parameter it leaves
  // out; its open call takes the path, 0, true and ten of these, 13 arguments in all.
  const std::string notGiven = ",e80020004";
  std::string tenNotGiven;
  for (int i = 0; i < 10; ++i) tenNotGiven += notGiven;
  // The used range is A1 (one cell: the empty B1 is no content).
  const std::vector<std::string> walk = {"get 23C",
                                         "call 2AA(s,i0,true" + tenNotGiven + ")",
                                         "get 1EE",
                                         "get 76",
                                         "get AA(i1)",
                                         "get 19C",
                                         "get 102",
                                         "get 76",
                                         "get F1",
                                         "get 76",
                                         "get AA(i1,i1)",
                                         "get 6",
                                         "call 115(false,e80020004,e80020004)"};
  EXPECT_EQ(journal_->calls, walk);
  journal_->calls.clear();
  // Destroying the filter makes one last method call on the application, and quitCalls goes to 1.
  filter.reset();
  EXPECT_EQ(journal_->calls, std::vector<std::string>{"call 12E"});
  EXPECT_EQ(state_->quitCalls, 1);
}

// Fail makes Open return 1 and log the position of the failed step; None on a worksheet or cell
// skips only that item and delivers the rest, e.g. no first worksheet leaves " Second" and no
// first cell leaves " Qty Second".
TEST_F(ExcelFilterTest, AFailedCallSkipsTheDocumentAndNamesTheStep) {
  struct Case {
    const char* call;
    Journal::Mode mode;
    std::int32_t result;
    std::string log;   // without the "(path)\r\n" ending
    std::string text;  // delivered when the result is 0
    // What the filter tells the user, after "spreadsheet reader: "; for the
    // rows without one, a failed call names its step.
    std::string problem = "";
  };
  // Only the first occurrence of a target is tampered with; get 6 failing ends at position 11 like
  // the cell get before it, while an Unsupported value from it ends at 12.
  const std::vector<Case> cases = {
      {"get 23C", Journal::Mode::Fail, 1, "Excelfilter: Exception at position 3", "",
       "the application failed while getting the workbook collection"},
      {"get 23C", Journal::Mode::None, 0, "Excelfilter: Unable to get workbook collection", "",
       "the application gave no workbook collection"},
      {"call 2AA", Journal::Mode::Fail, 1, "Excelfilter: Exception at position 4", "",
       "the application failed while opening the workbook"},
      {"call 2AA", Journal::Mode::None, 0, "Excelfilter: Unable to open workbook", "",
       "the application gave no workbook"},
      {"get 1EE", Journal::Mode::Fail, 1, "Excelfilter: Exception at position 5", ""},
      {"get 1EE", Journal::Mode::None, 0, "Excelfilter: Unable to get worksheet collection", "",
       "the workbook gave no worksheets"},
      {"get 76", Journal::Mode::Fail, 1, "Excelfilter: Exception at position 6", ""},
      {"get AA(i1)", Journal::Mode::Fail, 1, "Excelfilter: Exception at position 7", ""},
      {"get AA(i1)", Journal::Mode::None, 0, "Excelfilter: Unable to get worksheet", " Second"},
      {"get 19C", Journal::Mode::Fail, 1, "Excelfilter: Exception at position 8", ""},
      {"get 19C", Journal::Mode::None, 0, "Excelfilter: Unable to get used range", " Second"},
      {"get 102", Journal::Mode::Fail, 1, "Excelfilter: Exception at position 9", ""},
      {"get F1", Journal::Mode::Fail, 1, "Excelfilter: Exception at position 10", ""},
      {"get AA(i1,i1)", Journal::Mode::Fail, 1, "Excelfilter: Exception at position 11", ""},
      {"get AA(i1,i1)", Journal::Mode::None, 0, "Excelfilter: Unable to get cell", " Qty Second"},
      {"get 6", Journal::Mode::Fail, 1, "Excelfilter: Exception at position 11", ""},
      {"get 6", Journal::Mode::Unsupported, 1, "Excelfilter: Exception at position 12", ""},
      {"call 115", Journal::Mode::Fail, 1, "Excelfilter: Exception at position 14", ""},
  };
  // The first worksheet holds Name and Qty and the second holds Second, so any skipped item shows
  // in the delivered text.
  const std::string path =
      Put("two.ods", Ods(Table(Row({Text("Name"), Text("Qty")})) + Table(Row({Text("Second")}))));
  auto filter = MakeFilter();
  for (const Case& c : cases) {
    journal_->target = c.call;
    journal_->mode = c.mode;
    journal_->calls.clear();
    // Calls with arguments are matched by their text up to the arguments.
    if (std::string(c.call) == "call 2AA") {
      journal_->target = "call 2AA(s,i0,true";
      for (int i = 0; i < 10; ++i) journal_->target += ",e80020004";
      journal_->target += ")";
    } else if (std::string(c.call) == "call 115") {
      journal_->target = "call 115(false,e80020004,e80020004)";
    }
    EXPECT_EQ(filter->Open(path.c_str(), 0, 0), c.result) << c.call;
    // A Pass mode here proves the target call happened, since the recorder resets the mode only on
    // a match.
    EXPECT_EQ(journal_->mode, Journal::Mode::Pass) << c.call << ": the call was not made";
    if (!c.problem.empty()) {
      EXPECT_EQ(filter->readProblem(), "spreadsheet reader: " + c.problem) << c.call;
    } else if (c.result == 1) {
      EXPECT_EQ(filter->readProblem().rfind("spreadsheet reader: the application failed while ", 0),
                0u)
          << c.call << ": " << filter->readProblem();
    } else {
      EXPECT_EQ(filter->readProblem(), "") << c.call << ": a worksheet or cell left out";
    }
    // Only a 0 result has text to deliver and a document to Close.
    if (c.result == 0) {
      EXPECT_EQ(test::DeliveredText(*filter, 64), c.text) << c.call;
      filter->Close();
    }
    // Each case logs exactly one line: the message, then the path in parentheses and CRLF.
    EXPECT_EQ(TakeLog(), c.log + "(" + path + ")\r\n") << c.call;
    // The workbook is closed on every path (after a failed Close, by a second one).
    EXPECT_EQ(state_->openWorkbooks, 0) << c.call;
  }
  // All eighteen cases ran on the application from one start.
  EXPECT_EQ(starts_, 1);
}

// Each file the reader cannot take makes Open return 1, log position 4 and give a reason; every
// one is written as bad.xlsx whatever its content.
TEST_F(ExcelFilterTest, ADamagedOrForeignFileEndsAtPositionFourAndSaysWhy) {
  const std::string good = NameQty();
  std::string flipped = good;
  // XORs 16 bytes a third of the way in with 0xFF, damaging the inside of the archive well before
  // its end.
  for (std::size_t i = good.size() / 3; i < good.size() / 3 + 16; ++i) flipped[i] ^= '\xFF';
  const std::string bomb =
      kits::testing::MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
                              {"content.xml", "<office:document-content/>", true, 1u << 30}});
  const struct {
    const char* what;
    std::string bytes;
    std::string problem;  // after "spreadsheet reader: "
  } cases[] = {
      {"text", "Name;Qty\r\nApple;3\r\n",
       "the content is not a format the reader knows, or its start is damaged"},
      {"cut short", good.substr(0, 200), "the ZIP archive is cut short or its end is damaged"},
      {"flipped bytes", flipped,
       "ODS: a member of the ZIP archive is damaged and cannot be unpacked"},
      {"empty", "", "the file is empty"},
      {"ZIP bomb", bomb,
       "ODS: a member of the ZIP archive unpacks to more than the reader takes, like a ZIP bomb"},
      {"encrypted legacy workbook",
       NameQtyXls(kits::testing::BiffRecord(0x002F, std::string(54, '\0'))),
       "Excel 97-2003 workbook: the workbook is encrypted"},
  };
  auto filter = MakeFilter();
  for (const auto& c : cases) {
    const std::string path = Put("bad.xlsx", c.bytes);
    EXPECT_EQ(filter->Open(path.c_str(), 0, 0), 1) << c.what;
    EXPECT_EQ(TakeLog(), "Excelfilter: Exception at position 4(" + path + ")\r\n") << c.what;
    EXPECT_EQ(filter->readProblem(), "spreadsheet reader: " + c.problem) << c.what;
    // After a failed Open nothing is delivered, with no Close needed.
    EXPECT_EQ(test::DeliveredText(*filter, 8), "") << c.what;
  }
  // The next good workbooks read normally with the same application.
  for (const auto& [name, bytes] :
       {std::pair<const char*, std::string>("good.ods", good),
        std::pair<const char*, std::string>("good.xls", NameQtyXls())}) {
    // After six failures the same application reads both good formats, so starts_ stays 1.
    const std::string path = Put(name, bytes);
    EXPECT_EQ(filter->Open(path.c_str(), 0, 0), 0) << name;
    EXPECT_EQ(filter->readProblem(), "") << name;
    EXPECT_EQ(test::DeliveredText(*filter, 8), " Name Qty Apple 3") << name;
  }
  EXPECT_EQ(starts_, 1);
}

// The factory returns null on its first two calls and an application on the third.
TEST_F(ExcelFilterTest, StartsTheApplicationOnceAndRetriesUntilItRuns) {
  const std::string path = Put("book.ods", NameQty());
  int attempts = 0;
  {
    ExcelFilter filter([&]() -> std::shared_ptr<AutoObject> {
      return ++attempts < 3 ? nullptr : MakeWorkbookApplication(state_);
    });
    // While the application cannot start, Open still returns 0 and delivers nothing, so the
    // document is indexed without words; each such Open tries to start it again.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(filter.Open(path.c_str(), 0, 0), 0);
      EXPECT_EQ(test::DeliveredText(filter, 8), "");
      EXPECT_EQ(TakeLog(), "Excelfilter: Unable to start Excel(" + path + ")\r\n");
      EXPECT_EQ(filter.readProblem(),
                "spreadsheet reader: the spreadsheet application cannot be started");
    }
    // The third attempt starts the application and the fourth Open reuses it, so attempts stays 3.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(filter.Open(path.c_str(), 0, 0), 0);
      EXPECT_EQ(filter.readProblem(), "");
      EXPECT_EQ(test::DeliveredText(filter, 8), " Name Qty Apple 3");
      filter.Close();
    }
    EXPECT_EQ(attempts, 3);
    // The application is quit only when the filter is destroyed, not by Close.
    EXPECT_EQ(state_->quitCalls, 0);
  }
  EXPECT_EQ(state_->quitCalls, 1);
  // A filter that never started an application quits none.
  {
    // This filter never opens a document, so its factory is never called and nothing is quit.
    ExcelFilter idle([&] { return MakeWorkbookApplication(state_); });
  }
  EXPECT_EQ(state_->quitCalls, 1);
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(ExcelFilterTest, CapsTheCellsWalkedPerDocument) {
  // The cap counts cells per document.
  env_.SetSetting("excel", "MaxCells", "3");
  const std::string path = Put("book.ods", NameQty());
  const std::string second =
      Put("two.ods", Ods(Table(Row({Text("a"), Text("b")})) + Table(Row({Text("c"), Text("d")}))));
  auto filter = MakeFilter();
  EXPECT_EQ(filter->Open(path.c_str(), 0, 0), 0);
  // NameQty has four cells in B2:C3, so a cap of 3 cuts the final " 3".
  EXPECT_EQ(test::DeliveredText(*filter, 8), " Name Qty Apple");
  EXPECT_EQ(TakeLog(),
            "Excelfilter: Cell limit of 3 reached, rest of workbook skipped(" + path + ")\r\n");
  // The count restarts for each document but runs across its worksheets: a and b on sheet one, c
  // on sheet two, and d is cut.
  EXPECT_EQ(filter->Open(second.c_str(), 0, 0), 0);
  EXPECT_EQ(test::DeliveredText(*filter, 8), " a b c");
  // No Close was called, yet no workbook is open, so each workbook is closed by the time Open
  // returns.
  EXPECT_EQ(state_->openWorkbooks, 0);
  TakeLog();
  // A document within the cap is not logged; a value below 1 means the default.
  env_.SetSetting("excel", "MaxCells", "0");
  EXPECT_EQ(filter->Open(second.c_str(), 0, 0), 0);
  EXPECT_EQ(test::DeliveredText(*filter, 8), " a b c d");
  EXPECT_EQ(TakeLog(), "");
}

}  // namespace
}  // namespace quorvan
