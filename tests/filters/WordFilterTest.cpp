/*
 * Tests WordFilter against a scripted fake carrier. FakeKit holds the switches the fake obeys and
 * records each control creation, message, block and allocated text handle; it is shared between
 * the test and the FakeCarrier that the filter takes ownership of. A test builds a filter, calls
 * Open, pulls the text with DeliveredText and then Close. It then checks the recorded protocol,
 * that every allocated block was freed, that the document file handle was released, the log line
 * and the problem text shown to the user. The last two tests use the real kit, through the filter
 * factory, on sample letters and on damaged copies of them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DocumentBuilders.h"
#include "common/TestEnv.h"
#include "filters/DeliveredText.h"
#include "filters/FilterFactory.h"
#include "filters/WordFilter.h"
#include "platform/ClassicFile.h"

namespace quorvan {
namespace {

namespace wp = word_protocol;

// What the fake kit is told to do and what it saw; shared with the test
// because the filter owns the carrier.
struct FakeKit {
  // Behaviour.
  std::uintptr_t control = 77;
  bool loadOk = true;
  bool saveOk = true;
  // When set, a successful save returns 1 without allocating a text or writing a handle, so the
  // block's memory field stays as the filter sent it.
  bool zeroHandle = false;
  bool lockFails = false;
  bool throwOnLoad = false;
  bool throwOnSave = false;
  // Returned by LastError after a failed load; the failure cases show how the filter splits it
  // into fields for its log line.
  std::uint32_t lastError = 0;
  std::string text = "text";
  // Observations.
  std::uintptr_t parent = 0;
  std::int32_t id = 0;
  ControlRect rect{};
  std::vector<std::uint32_t> messages;
  std::vector<std::uintptr_t> firsts;
  WordBlock loadBlock{}, saveBlock{};
  std::map<std::uint32_t, std::string> live;  // allocated, not yet freed
  // Last handle given out; handles start at 1 and grow by one, so a filter's second text gets
  // handle 2.
  std::uint32_t next = 0;
};

// Stands in for the word-processing control: it records every call in the shared FakeKit and
// answers load and save as the kit's switches say.
class FakeCarrier : public WordCarrier {
 public:
  explicit FakeCarrier(std::shared_ptr<FakeKit> kit) : kit_(std::move(kit)) {}
  // Returns kit_->control, which a test may set to 0 so that the filter has no control.
  std::uintptr_t CreateControl(std::uintptr_t parent, std::int32_t id,
                               const ControlRect& rect) override {
    kit_->parent = parent;
    kit_->id = id;
    kit_->rect = rect;
    return kit_->control;
  }
  // Copies the block at each load or save before any throw, so tests can inspect what the filter
  // sent even when the call fails.
  std::intptr_t Send(std::uintptr_t control, std::uint32_t message, std::uintptr_t first,
                     WordBlock* block) override {
    EXPECT_EQ(control, kit_->control);
    kit_->messages.push_back(message);
    kit_->firsts.push_back(first);
    if (message == wp::kMsgLoad) {
      kit_->loadBlock = *block;
      if (kit_->throwOnLoad) throw std::runtime_error("load");
      return kit_->loadOk ? 1 : 0;
    }
    if (message == wp::kMsgSaveText) {
      kit_->saveBlock = *block;
      if (kit_->throwOnSave) throw std::runtime_error("save");
      if (!kit_->saveOk) return 0;
      // The new handle stays in live until Free erases it, which lets tests detect a block that
      // was never freed.
      if (!kit_->zeroHandle) {
        kit_->live[++kit_->next] = kit_->text;
        wp::Put32(*block, wp::kBlockMemory, kit_->next);
      }
      return 1;
    }
    // Any message other than load and save must come without a block.
    EXPECT_EQ(block, nullptr);
    return 0;
  }
  std::uint32_t LastError() override { return kit_->lastError; }
  // Null when lockFails is set, or when the handle was never given out or was already freed.
  const char* Lock(std::uint32_t handle) override {
    auto it = kit_->live.find(handle);
    return kit_->lockFails || it == kit_->live.end() ? nullptr : it->second.c_str();
  }
  void Unlock(std::uint32_t) override {}
  // Each handle must be freed exactly once; freeing an unknown or already freed handle fails the
  // expectation.
  void Free(std::uint32_t handle) override { EXPECT_EQ(kit_->live.erase(handle), 1u); }

 private:
  std::shared_ptr<FakeKit> kit_;
};

std::string ReadSample(const std::string& name) {
  std::ifstream in(std::string(QUORVAN_SAMPLE_LETTERS) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The handle the next opened file gets: the document file's own when the
// filter closed it (handles are handed out lowest first).
std::uint32_t NextHandle(const std::string& path) {
  // Opening and at once closing the file leaves things as they were; a failed open returns
  // kNoClassicFile unchanged.
  const std::uint32_t probe = platform::OpenClassicFile(path, nullptr);
  if (probe != platform::kNoClassicFile) platform::CloseClassicFile(probe);
  return probe;
}

// Each test gets a fresh environment, with the debug input log sent to input.log and a 14-byte
// letter.doc whose size matches the Open calls.
class WordFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.SetSetting("debug", "inputlog", env_.Path("input.log").c_str());
    env_.WriteFile("letter.doc", "document bytes");
    path_ = env_.Path("letter.doc");
  }
  // The filter creates its control and sends its first message while it is being constructed, so
  // any kit switch that affects creation must be set before this call.
  std::unique_ptr<WordFilter> MakeWordFilter(std::uintptr_t host = 0x1234) {
    return std::make_unique<WordFilter>(host, std::make_unique<FakeCarrier>(kit_));
  }
  // The loops rely on each call returning only the lines written since the previous call.
  std::string TakeLog() { return env_.TakeFile("input.log"); }

  test::TestEnv env_;
  std::shared_ptr<FakeKit> kit_ = std::make_shared<FakeKit>();
  std::string path_;
};

// Construction creates an 800 by 600 control with id 200 under the host window and sends one
// message. Open then sends two more, and the load and save blocks are checked byte for byte.
TEST_F(WordFilterTest, SpeaksTheControlProtocol) {
  kit_->text = "Dear Ms Varga";
  auto filter = MakeWordFilter();
  EXPECT_EQ(kit_->parent, 0x1234u);
  EXPECT_EQ(kit_->id, 200);
  EXPECT_EQ(kit_->rect.left, 0);
  EXPECT_EQ(kit_->rect.top, 0);
  EXPECT_EQ(kit_->rect.right, 800);
  EXPECT_EQ(kit_->rect.bottom, 600);
  EXPECT_EQ(kit_->messages, (std::vector<std::uint32_t>{1172}));
  EXPECT_EQ(kit_->firsts, (std::vector<std::uintptr_t>{3}));

  EXPECT_EQ(filter->Open(path_.c_str(), 0, 14), 0);
  EXPECT_EQ(kit_->messages, (std::vector<std::uint32_t>{1172, 2048, 2049}));
  EXPECT_EQ(kit_->firsts, (std::vector<std::uintptr_t>{3, 0, 0}));
  // The load block carries the handle of the opened document file at offset 2. The test reads it
  // back to build the expected block and to probe later whether that handle was released.
  const std::uint32_t file = wp::Get32(kit_->loadBlock, 2);
  WordBlock load{};
  load[0] = 0xE8, load[1] = 0x03;  // 1000
  wp::Put32(load, 2, file);
  load[18] = 11;
  EXPECT_EQ(kit_->loadBlock, load);
  WordBlock save{};
  save[0] = 0xE8, save[1] = 0x03;
  save[2] = save[3] = save[4] = save[5] = 0xFF;
  save[18] = 4;
  EXPECT_EQ(kit_->saveBlock, save);
  // The probe gets the same handle only if the filter closed the document file after loading.
  EXPECT_EQ(NextHandle(path_), file);  // the document file is closed

  // The saved text's block stays allocated after delivery; only Close frees it.
  EXPECT_EQ(test::DeliveredText(*filter, 8192), "Dear Ms Varga");
  EXPECT_EQ(kit_->live.size(), 1u);
  filter->Close();
  EXPECT_TRUE(kit_->live.empty());
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(WordFilterTest, EveryFailureEndsInAnEmptyTextAndItsLogLine) {
  struct Case {
    const char* name;
    void (*setUp)(FakeKit&);
    std::string log;
    std::string problem;  // what the user is told, after "word-processor reader: "
  };
  const Case cases[] = {
      {"kit cannot load",
       [](FakeKit& k) {
         k.loadOk = false;
         // Worked example: 0x32020123 logs as Module:2 Group:32 Location:123. The second byte is
         // the module, the top byte the group and the low 16 bits the location.
         k.lastError = 0x32020123;
       },
       "TXFilter unable to read file (Module:2 Group:32 Location:123)",
       "RTF: the RTF is malformed"},
      {"all fields at their widest",
       [](FakeKit& k) {
         k.loadOk = false;
         // With every bit set, the field widths show: the module prints in decimal as 255, while
         // the group and location print in hex as ff and ffff.
         k.lastError = 0xFFFFFFFF;
       },
       "TXFilter unable to read file (Module:255 Group:ff Location:ffff)",
       "an unknown fault (group 0xff)"},
      {"kit cannot load and names no error", [](FakeKit& k) { k.loadOk = false; },
       "TXFilter unable to read file (Module:0 Group:0 Location:0)",
       "it could not load the document"},
      {"kit cannot save", [](FakeKit& k) { k.saveOk = false; },
       "Unable to retrieve text from TXFilter", "it could not give the document's text"},
      {"no memory block", [](FakeKit& k) { k.zeroHandle = true; }, "", ""},
      {"block cannot be locked", [](FakeKit& k) { k.lockFails = true; }, "", ""},
      {"exception while loading", [](FakeKit& k) { k.throwOnLoad = true; },
       "A fatal error occured in TXFilter during conversion.",
       "it failed while converting the document"},
      {"exception while saving", [](FakeKit& k) { k.throwOnSave = true; },
       "A fatal error occured in TXFilter during conversion.",
       "it failed while converting the document"},
  };
  // Resetting the kit in place keeps the fixture's shared pointer, which the next carrier
  // receives, and clears the previous case's observations and live handles.
  for (const Case& c : cases) {
    *kit_ = FakeKit{};
    c.setUp(*kit_);
    auto filter = MakeWordFilter();
    // Open returns 0 in every case; a failure shows only as empty text, a log line and
    // readProblem.
    EXPECT_EQ(filter->Open(path_.c_str(), 0, 14), 0) << c.name;
    EXPECT_EQ(test::DeliveredText(*filter, 8192), "") << c.name;
    EXPECT_TRUE(kit_->live.empty()) << c.name << ": a block is left allocated";
    // Every case reaches the load message, so its block always holds the file handle to probe.
    EXPECT_EQ(NextHandle(path_), wp::Get32(kit_->loadBlock, 2))
        << c.name << ": the document file is left open";
    // The block and lock failures end silently. The other cases end their log line with the
    // document path in parentheses and CRLF.
    EXPECT_EQ(TakeLog(), c.log.empty() ? "" : c.log + "(" + path_ + ")\r\n") << c.name;
    EXPECT_EQ(filter->readProblem(), c.problem.empty() ? "" : "word-processor reader: " + c.problem)
        << c.name;
    filter->Close();
  }
}

// With a control of 0 the filter sends no message at all, neither when constructed nor at Open,
// and writes no log line.
TEST_F(WordFilterTest, NoControlMeansEmptyTextsAndNoLog) {
  kit_->control = 0;
  auto filter = MakeWordFilter();
  EXPECT_EQ(filter->Open(path_.c_str(), 0, 14), 0);
  EXPECT_EQ(test::DeliveredText(*filter, 8192), "");
  EXPECT_TRUE(kit_->messages.empty());
  EXPECT_EQ(TakeLog(), "");
}

// Each byte below 0x20, including CR, LF and tab, becomes one space, while bytes from 0x80 up pass
// unchanged. Chunk sizes 8192, 1 and 3 give the same text, the same filter is reopened after each
// Close, and a zero-length read returns 0.
TEST_F(WordFilterTest, ReadBlanksControlBytesAndKeepsHighBytes) {
  kit_->text = "a\r\nb\tc\x01\x1F \x80\xE9\xFF!";
  auto filter = MakeWordFilter();
  for (std::int32_t chunk : {8192, 1, 3}) {
    ASSERT_EQ(filter->Open(path_.c_str(), 0, 14), 0);
    EXPECT_EQ(test::DeliveredText(*filter, chunk), "a  b c   \x80\xE9\xFF!") << chunk;
    EXPECT_EQ(filter->Read(nullptr, 0), 0);
    filter->Close();
  }
}

// The second Open frees the first text's handle 1, so only handle 2 is left for delivery and for
// the destructor to free.
TEST_F(WordFilterTest, OpeningAgainWithoutCloseFreesTheFirstText) {
  auto filter = MakeWordFilter();
  kit_->text = "first";
  ASSERT_EQ(filter->Open(path_.c_str(), 0, 14), 0);
  kit_->text = "second";
  ASSERT_EQ(filter->Open(path_.c_str(), 0, 14), 0);
  ASSERT_EQ(kit_->live.size(), 1u);
  EXPECT_EQ(kit_->live.begin()->first, 2u);
  EXPECT_EQ(test::DeliveredText(*filter, 8192), "second");
  filter.reset();  // the destructor frees the text too
  EXPECT_TRUE(kit_->live.empty());
}

TEST_F(WordFilterTest, MissingFileLogsTheErrorNumber) {
  WordFilter filter(0);  // the kit itself: it is never reached
  const std::string missing = env_.Path("gone.doc");
  // The missing file ends with error number 2 both in the log line and in the problem text.
  EXPECT_EQ(filter.Open(missing.c_str(), 0, 100), 0);
  EXPECT_EQ(test::DeliveredText(filter, 8192), "");
  EXPECT_EQ(TakeLog(), "Unable to open file (Error No: 2)(" + missing + ")\r\n");
  EXPECT_EQ(filter.readProblem(), "word-processor reader: the file cannot be opened (error 2)");
}

TEST_F(WordFilterTest, TheKitReadsTheSampleLettersAndReportsWhatItCannotRead) {
  // The factory's word filter uses the real kit, which must read all four sample formats.
  std::unique_ptr<DocumentFilter> filter = MakeFilter(nullptr, kFilterWord);
  ASSERT_NE(dynamic_cast<WordFilter*>(filter.get()), nullptr);
  for (const char* name :
       {"harbour-letter.rtf", "harbour-letter.docx", "harbour-letter.odt", "harbour-letter.doc"}) {
    env_.WriteFile(name, ReadSample(name));
    const std::string path = env_.Path(name);
    ASSERT_EQ(filter->Open(path.c_str(), 0, 0), 0);
    const std::string text = test::DeliveredText(*filter, 8192);
    filter->Close();
    // Each format must yield the greeting, the sender's name, the accented byte kept as a single
    // high byte, and no CR, LF or tab.
    EXPECT_NE(text.find("Dear Ms Okonkwo-Lindqvist, "), std::string::npos) << name << ":\n" << text;
    EXPECT_NE(text.find("Brindlemoor Ropewalk Cooperative"), std::string::npos) << name;
    EXPECT_NE(text.find("caf\xE9"), std::string::npos) << name;
    EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos) << name;
  }
  EXPECT_EQ(TakeLog(), "");

  // Not a document of any format: the kit's error word names the input step.
  ASSERT_EQ(filter->Open(path_.c_str(), 0, 0), 0);  // "document bytes"
  EXPECT_EQ(test::DeliveredText(*filter, 8192), "");
  // Only the start of the line is fixed, because the location field may vary.
  EXPECT_EQ(TakeLog().rfind("TXFilter unable to read file (Module:1 Group:4 Location:", 0), 0u);
}

// Damaged letters are taken with an empty text (the document stays in the
// catalog without words) and the filter says in words which reader rejected
// them and why; the log keeps the kit's codes.
TEST_F(WordFilterTest, DamagedDocumentsSayWhatIsWrong) {
  // Damaged copies are made from the samples by cutting them in half, inverting bytes, leaving the
  // file empty or building a ZIP. Each case fixes the reader's problem text and the log line up to
  // its group field.
  const std::string docx = ReadSample("harbour-letter.docx");
  std::string flipped = docx;
  // XOR with 0xFF inverts 64 bytes starting a third of the way in, which leaves the archive's
  // start and end intact.
  for (std::size_t i = docx.size() / 3; i < docx.size() / 3 + 64; ++i) flipped[i] ^= '\xFF';
  const std::string odt = ReadSample("harbour-letter.odt");
  const std::string doc = ReadSample("harbour-letter.doc");
  const struct {
    const char* name;
    std::string bytes;
    std::string problem;  // after "word-processor reader: "
    const char* log;      // the start of its filter log line
  } cases[] = {
      {"cut.docx", docx.substr(0, docx.size() / 2),
       "the ZIP archive is cut short or its end is damaged",
       "TXFilter unable to read file (Module:1 Group:10 "},
      {"flipped.docx", flipped,
       "DOCX: a member of the ZIP archive is damaged and cannot be unpacked",
       "TXFilter unable to read file (Module:3 Group:13 "},
      {"empty.docx", "", "the file is empty", "TXFilter unable to read file (Module:1 Group:5 "},
      {"bomb.docx",
       kits::testing::MakeZip({{"[Content_Types].xml", "<Types/>"},
                               {"word/document.xml", "<w:document/>", true, 1u << 30}}),
       "DOCX: a member of the ZIP archive unpacks to more than the reader takes, like a ZIP bomb",
       "TXFilter unable to read file (Module:3 Group:14 "},
      {"part-missing.docx", kits::testing::MakeZip({{"[Content_Types].xml", "<Types/>"}}),
       "the content is not a format the reader knows, or its start is damaged",
       "TXFilter unable to read file (Module:1 Group:4 "},
      {"cut.odt", odt.substr(0, odt.size() / 2),
       "the ZIP archive is cut short or its end is damaged",
       "TXFilter unable to read file (Module:1 Group:10 "},
      {"cut.doc", doc.substr(0, doc.size() / 2),
       "Word 97-2003 document: the compound file's directory is damaged",
       "TXFilter unable to read file (Module:5 Group:42 "},
      {"deep.rtf", "{\\rtf1 " + std::string(5000, '{') + "x",
       "RTF: its groups nest deeper than the reader takes",
       "TXFilter unable to read file (Module:2 Group:31 "},
  };
  std::unique_ptr<DocumentFilter> filter = MakeFilter(nullptr, kFilterWord);
  const std::string good = env_.Path("good.docx");
  env_.WriteFile("good.docx", docx);
  for (const auto& c : cases) {
    env_.WriteFile(c.name, c.bytes);
    const std::string path = env_.Path(c.name);
    EXPECT_EQ(filter->Open(path.c_str(), 0, static_cast<std::uint32_t>(c.bytes.size())), 0)
        << c.name;
    EXPECT_EQ(test::DeliveredText(*filter, 8192), "") << c.name;
    EXPECT_EQ(filter->readProblem(), "word-processor reader: " + c.problem) << c.name;
    EXPECT_EQ(TakeLog().rfind(c.log, 0), 0u) << c.name;
    filter->Close();
    // A letter read after it carries no problem of its own.
    ASSERT_EQ(filter->Open(good.c_str(), 0, 0), 0);
    EXPECT_EQ(filter->readProblem(), "") << "after " << c.name;
    filter->Close();
  }
}

}  // namespace
}  // namespace quorvan
