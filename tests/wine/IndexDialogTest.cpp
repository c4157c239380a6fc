// The Index Generator dialog of quorvan.dll as a user meets it: IEngine::index
// shows it on the test's thread while a second thread looks at the window and
// presses its buttons (DialogDriver). Needs a display (Xvfb in CI).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ComTestSupport.h"
#include "DialogDriver.h"
#include "common/TestEnv.h"
#include "platform/DriveSubstitution.h"

namespace quorvan::test {
namespace {

constexpr int kStart = 206;
constexpr int kAbort = 201;
constexpr int kClose = 1;
constexpr int kFound = 202;
constexpr int kIndexed = 203;

HICON SystemIcon(LPCSTR id) { return LoadIconA(nullptr, id); }

class IndexDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ComponentLibrary::Get().module, nullptr) << "cannot load the component library";
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    env_.UseCatalogFolder();
    env_.SetSetting("index", "drives", "Q");
    env_.SetSetting("ExtensionMap", "txt", "@text");
  }
  void TearDown() override {
    if (drive_) platform::RemoveSubstitutedDrive('Q');
    for (IEngine* engine : engines_) engine->Release();
    CoUninitialize();
  }

  // `count` documents with the word "walnut" on drive Q.
  void WriteDocuments(int count) {
    for (int i = 0; i < count; ++i) {
      env_.WriteFile("docs/d" + std::to_string(100 + i) + ".txt", "walnut and hazel\r\n");
    }
    const Status substituted = platform::SubstituteDrive('Q', env_.Path("docs"));
    ASSERT_TRUE(substituted.ok()) << substituted.message();
    drive_ = true;
  }

  IEngine* NewEngine() {
    IEngine* engine = nullptr;
    EXPECT_EQ(ComponentLibrary::Get().CreateEngine(nullptr, IID_IEngine,
                                                   reinterpret_cast<void**>(&engine)),
              S_OK);
    if (engine != nullptr) engines_.push_back(engine);
    return engine;
  }

  // IEngine::index on this thread while `script` drives the dialog.
  std::vector<std::string> IndexWith(IEngine* engine,
                                     const std::function<void(DialogDriver&)>& script) {
    DialogDriver driver(GetCurrentThreadId(), script);
    EXPECT_EQ(engine->index(), S_OK);
    driver.Join();
    return driver.failures;
  }

  // The number of catalog documents holding `word`, `engine` opened for
  // searching (which ends its hold of the catalog as a builder).
  static LONG Hits(IEngine* engine, const wchar_t* word = L"walnut") {
    IEngine* reader = engine;
    if (reader->init(VARIANT_TRUE) != S_OK) return -1;
    BSTR text = SysAllocString(word);
    VARIANT_BOOL found = VARIANT_FALSE;
    LONG size = -1;
    if (reader->InitSearch(text, &found) == S_OK) reader->ExecuteSearch(&size);
    SysFreeString(text);
    return size;
  }

  TestEnv env_;
  bool drive_ = false;
  std::vector<IEngine*> engines_;
};

// One row of the dialog's layout: the children in template order.
struct LayoutRow {
  int id;  // 0xFFFF for the unnamed statics
  const char* cls;
  const char* text;  // null: not compared (the bitmap)
  LONG styleMask;
  LONG style;
  RECT units;  // left, top, right, bottom in dialog units
};

constexpr LONG kShown = WS_CHILD | WS_VISIBLE;
const LayoutRow kLayout[] = {
    {206, "Button", "Start Indexing", kShown | WS_TABSTOP, kShown | WS_TABSTOP, {136, 60, 196, 74}},
    {201,
     "Button",
     "Abort Indexing",
     kShown | WS_TABSTOP,
     WS_CHILD | WS_TABSTOP,
     {136, 60, 196, 74}},
    {1, "Button", "Close", kShown | WS_TABSTOP, kShown | WS_TABSTOP, {136, 83, 196, 97}},
    {0xFFFF,
     "Static",
     "Documents Found",
     kShown | SS_TYPEMASK,
     kShown | SS_LEFTNOWORDWRAP,
     {11, 70, 70, 78}},
    {0xFFFF,
     "Static",
     "Documents Indexed",
     kShown | SS_TYPEMASK,
     kShown | SS_LEFTNOWORDWRAP,
     {11, 82, 75, 90}},
    {202, "Static", "0", kShown | SS_TYPEMASK, kShown | SS_RIGHT, {83, 70, 123, 78}},
    {203, "Static", "0", kShown | SS_TYPEMASK, kShown | SS_RIGHT, {83, 82, 123, 90}},
    {0xFFFF,
     "Button",
     "Index statistics",
     kShown | BS_TYPEMASK,
     kShown | BS_GROUPBOX,
     {5, 56, 131, 98}},
    {0xFFFF, "Static", nullptr, kShown | SS_TYPEMASK, kShown | SS_BITMAP, {0, 0, 200, 46}},
    {207, "QuorvanReservedItem", "", kShown, WS_CHILD, {13, 9, 185, 96}},
};

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// Each item's id, class, text, style bits and place; the dialog's own frame,
// font and default button; the hidden host window while the dialog is open
// and its end after.
TEST_F(IndexDialogTest, LayoutTextsAndHostWindowAsTabled) {
  IEngine* engine = NewEngine();
  ASSERT_NE(engine, nullptr);
  // The client's own window, active on this thread: it owns the dialog.
  HWND client = CreateWindowExA(0, "Static", "client", WS_POPUP | WS_VISIBLE, 400, 300, 100, 50,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(client, nullptr);
  SetActiveWindow(client);
  ASSERT_EQ(GetActiveWindow(), client);
  HWND host = nullptr;
  HWND owner = nullptr;
  const auto failures = IndexWith(engine, [&](DialogDriver& d) {
    HWND dialog = d.WaitForDialog();
    if (dialog == nullptr) return;
    owner = GetWindow(dialog, GW_OWNER);
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    if ((style & (WS_POPUP | WS_CAPTION | DS_MODALFRAME)) !=
        (WS_POPUP | WS_CAPTION | DS_MODALFRAME))
      d.Fail("dialog style " + std::to_string(style));
    if (style & WS_SYSMENU) d.Fail("the dialog has a system menu");
    RECT client{}, size{0, 0, 200, 108};
    GetClientRect(dialog, &client);
    MapDialogRect(dialog, &size);
    if (client.right != size.right || client.bottom != size.bottom)
      d.Fail("dialog client " + Describe(client) + " want " + Describe(size));
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    if (std::string(font.lfFaceName) != "MS Sans Serif")
      d.Fail(std::string("font ") + font.lfFaceName);
    const LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(defId) != DC_HASDEFID || LOWORD(defId) != 1) d.Fail("default button");

    const LayoutRow* row = std::begin(kLayout);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT), ++row) {
      if (row == std::end(kLayout)) {
        d.Fail("an item beyond the table");
        break;
      }
      const std::string where = "item " + std::to_string(row->id) + ": ";
      if ((GetDlgCtrlID(child) & 0xFFFF) != row->id)
        d.Fail(where + "id " + std::to_string(GetDlgCtrlID(child)));
      char cls[64] = {};
      GetClassNameA(child, cls, sizeof cls);
      if (_stricmp(cls, row->cls) != 0) d.Fail(where + "class " + cls);
      if (row->text != nullptr && DialogDriver::Text(child) != row->text)
        d.Fail(where + "text " + DialogDriver::Text(child));
      if ((GetWindowLongA(child, GWL_STYLE) & row->styleMask) != row->style)
        d.Fail(where + "style " + std::to_string(GetWindowLongA(child, GWL_STYLE)));
      // The dialog manager converts the place and the size (not the far
      // corner), so they are compared the same way.
      RECT place{row->units.left, row->units.top, 0, 0};
      RECT size{0, 0, row->units.right - row->units.left, row->units.bottom - row->units.top};
      MapDialogRect(dialog, &place);
      MapDialogRect(dialog, &size);
      const RECT want{place.left, place.top, place.left + size.right, place.top + size.bottom};
      RECT have{};
      GetWindowRect(child, &have);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&have), 2);
      if (!EqualRect(&want, &have))
        d.Fail(where + "rect " + Describe(have) + " want " + Describe(want));
    }
    if (row != std::end(kLayout)) d.Fail("fewer items than the table");
    HWND banner = GetWindow(GetDlgItem(dialog, kStart), GW_HWNDLAST);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) banner = child;
    }
    if (SendMessageA(banner, STM_GETIMAGE, IMAGE_BITMAP, 0) == 0)
      d.Fail("the banner has no bitmap");

    host = FindWindowA("QuorvanWordFilter", nullptr);
    RECT place{};
    GetWindowRect(host, &place);
    if (host == nullptr || IsWindowVisible(host) ||
        (GetWindowLongA(host, GWL_STYLE) & 0x00CF0000) != 0x00CF0000 ||
        // The system adds the raised edge to every window with a caption.
        (GetWindowLongA(host, GWL_EXSTYLE) & ~WS_EX_WINDOWEDGE) != 0 ||
        GetParent(host) != nullptr || GetWindow(host, GW_OWNER) != nullptr || place.left != 0 ||
        place.top != 0 || place.right != 800 || place.bottom != 600 ||
        DialogDriver::Text(host) != "") {
      d.Fail("host window " + Describe(place) + " style " +
             std::to_string(GetWindowLongA(host, GWL_STYLE)) + " ex " +
             std::to_string(GetWindowLongA(host, GWL_EXSTYLE)));
    }
    // Escape, as the keyboard gives it to the focused item, closes the idle dialog.
    PostMessageA(DialogDriver::FocusOf(dialog), WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  EXPECT_EQ(owner, client);
  DestroyWindow(client);
  ASSERT_NE(host, nullptr);
  EXPECT_FALSE(IsWindow(host));  // destroyed once the dialog ended
}

// What the closing box and the counters said after one press of Start.
struct RunSeen {
  FoundBox closing;
  std::string found, indexed;
  bool idleAgain = false;     // Start shown, Abort hidden, Close enabled after the box
  bool focusOnClose = false;  // the keyboard focus on Close after the box
};

// Start, the closing box read and answered, back to idle. `ran`: a run took
// place (the focus then moves to Close).
RunSeen PressStart(DialogDriver& d, HWND dialog, bool ran = true) {
  RunSeen seen;
  DialogDriver::Click(dialog, kStart);
  seen.closing = d.WaitForBox(dialog);
  seen.found = DialogDriver::ItemText(dialog, kFound);
  seen.indexed = DialogDriver::ItemText(dialog, kIndexed);
  if (seen.closing.window != nullptr) DialogDriver::Click(seen.closing.window, IDOK);
  seen.idleAgain = d.WaitUntil([&] {
    return IsWindowVisible(GetDlgItem(dialog, kStart)) &&
           !IsWindowVisible(GetDlgItem(dialog, kAbort)) &&
           IsWindowEnabled(GetDlgItem(dialog, kClose));
  });
  seen.focusOnClose = ran && d.WaitUntil([&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) &&
           info.hwndFocus == GetDlgItem(dialog, kClose);
  });
  return seen;
}

bool IsProcessedMessage(const std::string& text, int documents) {
  const std::string head = "Processed " + std::to_string(documents) + " documents in ";
  const std::string tail = " seconds.";
  return text.size() > head.size() + tail.size() && text.compare(0, head.size(), head) == 0 &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A run through the real window, then a second press of Start that builds the
// catalog again from scratch.
TEST_F(IndexDialogTest, StartBuildsAndStartsAgain) {
  WriteDocuments(5);
  IEngine* engine = NewEngine();
  ASSERT_NE(engine, nullptr);
  RunSeen first, second;
  bool hostDuringDialog = false;
  const auto failures = IndexWith(engine, [&](DialogDriver& d) {
    HWND dialog = d.WaitForDialog();
    if (dialog == nullptr) return;
    hostDuringDialog = FindWindowA("QuorvanWordFilter", nullptr) != nullptr;
    first = PressStart(d, dialog);
    // A sixth document for the second run: it starts from an empty catalog.
    CopyFileA((env_.Path("docs") + "\\d100.txt").c_str(),
              (env_.Path("docs") + "\\d200.txt").c_str(), FALSE);
    second = PressStart(d, dialog);
    DialogDriver::Click(dialog, kClose);
  });
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  EXPECT_TRUE(hostDuringDialog);
  EXPECT_EQ(first.closing.caption, "Indexing Finished");
  EXPECT_TRUE(IsProcessedMessage(first.closing.text, 5)) << first.closing.text;
  EXPECT_EQ(first.closing.buttons, std::vector<int>{IDOK});
  EXPECT_EQ(first.closing.icon, SystemIcon(IDI_INFORMATION));
  EXPECT_EQ(first.found, "5");
  EXPECT_EQ(first.indexed, "5");
  EXPECT_TRUE(first.idleAgain);
  EXPECT_TRUE(IsProcessedMessage(second.closing.text, 6)) << second.closing.text;
  EXPECT_EQ(second.indexed, "6");
  EXPECT_TRUE(second.idleAgain);
  EXPECT_TRUE(second.focusOnClose);
  EXPECT_EQ(Hits(engine), 6);
}

// Abort asks; No lets the run go on, Yes ends it at the next file; Escape
// during the run does nothing (the dialog is still there to answer). The
// catalog keeps what was indexed before. The screenshot of the running
// dialog is taken while the first question is open (moved aside).
TEST_F(IndexDialogTest, AbortAsksAndYesEndsTheRun) {
  WriteDocuments(200);
  IEngine* engine = NewEngine();
  ASSERT_NE(engine, nullptr);
  FoundBox question, again, closing;
  bool runningState = false;
  bool screenshot = false;
  std::string indexed;
  const auto failures = IndexWith(engine, [&](DialogDriver& d) {
    HWND dialog = d.WaitForDialog();
    if (dialog == nullptr) return;
    // All wait in the queue: Escape (as a key and as the cancel command) is
    // served during the run and ignored; Abort is served at the run's first file.
    DialogDriver::Click(dialog, kStart);
    PostMessageA(DialogDriver::FocusOf(dialog), WM_KEYDOWN, VK_ESCAPE, 0);
    DialogDriver::Click(dialog, IDCANCEL);
    DialogDriver::Click(dialog, kAbort);
    question = d.WaitForBox(dialog);
    if (question.window == nullptr) return;
    runningState = !IsWindowVisible(GetDlgItem(dialog, kStart)) &&
                   IsWindowVisible(GetDlgItem(dialog, kAbort)) &&
                   !IsWindowEnabled(GetDlgItem(dialog, kClose));
    RECT box{};
    GetWindowRect(question.window, &box);
    SetWindowPos(question.window, nullptr, GetSystemMetrics(SM_CXSCREEN) - (box.right - box.left),
                 GetSystemMetrics(SM_CYSCREEN) - (box.bottom - box.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Sleep(300);  // let both windows paint before the picture
    screenshot = DialogDriver::SaveScreen(QUORVAN_SCREENSHOT);
    // No: the run goes on. Once it has shown ten documents indexed, Abort
    // again (served at its next file; reading the counter waits for the
    // run to let messages through, so the run is still going).
    DialogDriver::Click(question.window, IDNO);
    if (!d.WaitUntil(
            [&] { return std::atoi(DialogDriver::ItemText(dialog, kIndexed).c_str()) >= 10; }))
      d.Fail("the run did not go on after No");
    DialogDriver::Click(dialog, kAbort);
    again = d.WaitForBox(dialog, question.window);
    if (again.window == nullptr) return;
    DialogDriver::Click(again.window, IDYES);
    closing = d.WaitForBox(dialog, again.window);
    indexed = DialogDriver::ItemText(dialog, kIndexed);
    if (closing.window != nullptr) DialogDriver::Click(closing.window, IDOK);
    d.WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, kClose)) != FALSE; });
    DialogDriver::Click(dialog, kClose);
  });
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  EXPECT_TRUE(runningState);
  EXPECT_TRUE(screenshot) << QUORVAN_SCREENSHOT;
  EXPECT_EQ(question.caption, "Abort ?");
  EXPECT_EQ(question.text, "Are you sure you want to abort the indexing?");
  EXPECT_EQ(question.buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(question.icon, SystemIcon(IDI_QUESTION));
  EXPECT_EQ(again.text, question.text);
  EXPECT_EQ(closing.caption, "Indexing");
  EXPECT_EQ(closing.text, "Indexing Aborted");
  EXPECT_EQ(closing.buttons, std::vector<int>{IDOK});
  EXPECT_EQ(closing.icon, SystemIcon(IDI_EXCLAMATION));
  // The aborted run was saved: what it indexed before the abort is found.
  const int shown = std::atoi(indexed.c_str());
  EXPECT_GE(shown, 10);
  EXPECT_LT(shown, 200);
  EXPECT_EQ(Hits(engine), shown);
}

// A reader holds the catalog: Start cannot lock it, says so, and the
// buttons stay as they were.
TEST_F(IndexDialogTest, ACatalogHeldByAReaderCannotBeLocked) {
  WriteDocuments(1);
  IEngine* builder = NewEngine();
  ASSERT_NE(builder, nullptr);
  RunSeen built;
  auto failures = IndexWith(builder, [&](DialogDriver& d) {
    HWND dialog = d.WaitForDialog();
    if (dialog == nullptr) return;
    built = PressStart(d, dialog);
    DialogDriver::Click(dialog, kClose);
  });
  ASSERT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  ASSERT_EQ(built.indexed, "1");

  ASSERT_EQ(Hits(builder), 1);  // the builder now only reads
  IEngine* reader = NewEngine();
  ASSERT_EQ(reader->init(VARIANT_TRUE), S_OK);
  RunSeen refused;
  failures = IndexWith(builder, [&](DialogDriver& d) {
    HWND dialog = d.WaitForDialog();
    if (dialog == nullptr) return;
    refused = PressStart(d, dialog, false);
    DialogDriver::Click(dialog, kClose);
  });
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  EXPECT_EQ(refused.closing.caption, "Error during init");
  EXPECT_EQ(refused.closing.text, "Unable to lock database ");
  EXPECT_EQ(refused.closing.buttons, std::vector<int>{IDOK});
  EXPECT_EQ(refused.closing.icon, SystemIcon(IDI_HAND));
  EXPECT_TRUE(refused.idleAgain);
  EXPECT_EQ(refused.indexed, "0");  // no run was started
}

std::string ReadSample(const std::string& name) {
  std::ifstream in(std::string(QUORVAN_SAMPLE_LETTERS) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Word-processor documents reach the kit through real window messages: the
// control (id 200, 800 x 600) is a child of the dialog's host window, every
// sample format gives its words, a document in a folder too deep for the
// classic open call's buffer too, and one the kit cannot read is logged.
TEST_F(IndexDialogTest, WordDocumentsTravelAsWindowMessagesToTheKitsControl) {
  env_.SetSetting("ExtensionMap", "rtf", "@word");
  env_.SetSetting("ExtensionMap", "docx", "@word");
  env_.SetSetting("ExtensionMap", "odt", "@word");
  env_.SetSetting("ExtensionMap", "doc", "@word");
  env_.SetSetting("debug", "inputlog", env_.Path("input.log").c_str());
  const char* names[] = {"harbour-letter.rtf", "harbour-letter.docx", "harbour-letter.odt",
                         "harbour-letter.doc"};
  for (const char* name : names) env_.WriteFile(std::string("docs/") + name, ReadSample(name));
  std::string deep = "docs";
  for (int i = 0; i < 4; ++i) deep += "/a-folder-name-of-some-twenty-five";  // 155 characters on Q
  env_.WriteFile(deep + "/deep-letter.docx", ReadSample("harbour-letter.docx"));
  env_.WriteFile("docs/broken.docx", "PK not really a zip");
  WriteDocuments(0);
  IEngine* engine = NewEngine();
  ASSERT_NE(engine, nullptr);
  RunSeen run;
  HWND control = nullptr;
  int controlId = 0;
  RECT controlRect{};
  const auto failures = IndexWith(engine, [&](DialogDriver& d) {
    HWND dialog = d.WaitForDialog();
    if (dialog == nullptr) return;
    run = PressStart(d, dialog);
    HWND host = FindWindowA("QuorvanWordFilter", nullptr);
    control = FindWindowExA(host, nullptr, "QuorvanWordControl", nullptr);
    controlId = GetDlgCtrlID(control);
    GetWindowRect(control, &controlRect);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&controlRect), 2);
    DialogDriver::Click(dialog, kClose);
  });
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(controlId, 200);
  EXPECT_EQ(Describe(controlRect), "0,0,800,600");
  EXPECT_EQ(run.indexed, "6");  // the broken one counts, without words
  EXPECT_EQ(Hits(engine, L"Brindlemoor"), 5);
  const std::string log = env_.ReadFile("input.log");
  EXPECT_EQ(log.rfind("TXFilter unable to read file (Module:", 0), 0u) << log;
  EXPECT_NE(log.find("broken.docx)\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;  // one line: the others were read
}

// Engine.index from a script host (cscript, a process of its own): the dialog
// shows on the script's thread, a posted Start builds the catalog, and the
// script finds its documents.
TEST_F(IndexDialogTest, AScriptClientShowsTheDialogAndBuilds) {
  WriteDocuments(3);
  ASSERT_EQ(ComponentLibrary::Get().registerServer(), S_OK);
  struct Unregister {
    ~Unregister() { ComponentLibrary::Get().unregisterServer(); }
  } unregister;
  std::string script = std::string("Z:") + QUORVAN_INDEX_CLIENT;
  for (char& c : script) c = c == '/' ? '\\' : c;
  std::string command = "cscript.exe //nologo \"" + script + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process))
      << command;
  // The dialog's thread, found from its window, is the one to watch. The
  // dialog stays until the driver closes it; the bound only ends a hang.
  HWND shown = nullptr;
  for (const DWORD start = GetTickCount(); shown == nullptr && GetTickCount() - start < 60000;) {
    shown = FindWindowA(nullptr, "Index Generator");
    if (shown == nullptr) Sleep(10);
  }
  EXPECT_NE(shown, nullptr) << "no dialog from " << command;
  RunSeen run;
  if (shown != nullptr) {
    DialogDriver driver(GetWindowThreadProcessId(shown, nullptr), [&](DialogDriver& d) {
      HWND dialog = d.WaitForDialog();
      if (dialog == nullptr) return;
      run = PressStart(d, dialog, false);
      DialogDriver::Click(dialog, kClose);
    });
    driver.Join();
    EXPECT_TRUE(driver.failures.empty()) << ::testing::PrintToString(driver.failures);
  }
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the script did not end";
    TerminateProcess(process.hProcess, 98);
  }
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(run.closing.caption, "Indexing Finished");
  EXPECT_EQ(run.indexed, "3");
  EXPECT_EQ(exitCode, 3u);  // the script found the three documents
}

}  // namespace
}  // namespace quorvan::test
