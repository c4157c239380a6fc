// quorvan.dll driven as a component client would drive it, for what script
// hosts cannot reach: the entry points, class objects and the module count,
// aggregation, the interfaces of Engine, connection points and the progress
// events of an index run, and the engine's edge cases through IEngine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComTestSupport.h"
#include "DialogDriver.h"
#include "common/TestEnv.h"
#include "platform/DriveSubstitution.h"

namespace quorvan::test {
namespace {

// These are the engine's own failure codes. They come back directly from IEngine calls, and
// through IDispatch::Invoke they arrive in EXCEPINFO.scode.
constexpr HRESULT kNotReady = static_cast<HRESULT>(0xEBBB0002u);
constexpr HRESULT kNotInitialised = static_cast<HRESULT>(0xEBBB0005u);
constexpr HRESULT kEmptyQuery = static_cast<HRESULT>(0xEBBB0006u);
constexpr HRESULT kWordNotFound = static_cast<HRESULT>(0xEBBB0007u);
constexpr HRESULT kNoSearchWord = static_cast<HRESULT>(0xEBBB0009u);
// A CLSID for which the library hands out no class object, so getClassObject must answer
// CLASS_E_CLASSNOTAVAILABLE.
const CLSID kEventHandlerClsid = {
    0xE19E97F1, 0x7D0C, 0x4911, {0xB2, 0x57, 0x98, 0xA3, 0x27, 0x3F, 0x5B, 0xBF}};

// A BSTR owned by the test.
class Text {
 public:
  // A null input stays a null BSTR, so a test can pass a missing string as opposed to an empty
  // one.
  explicit Text(const wchar_t* text) : text_(text != nullptr ? SysAllocString(text) : nullptr) {}
  ~Text() { SysFreeString(text_); }
  // The conversion lends the BSTR without handing over ownership; the callee must not free it, and
  // Text frees it when destroyed.
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

std::wstring Take(BSTR text) {
  // SysStringLen keeps any embedded nulls, and a null BSTR becomes "(null)" so an expectation can
  // tell it from an empty string.
  std::wstring out = text != nullptr ? std::wstring(text, SysStringLen(text)) : L"(null)";
  SysFreeString(text);
  return out;
}

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(lib().module, nullptr) << "cannot load the component library";
    // S_OK, not S_FALSE, is required, so COM must not have been initialised on this thread
    // already; TearDown pairs it with CoUninitialize.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  static ComponentLibrary& lib() { return ComponentLibrary::Get(); }

  // EXPECT is used because ASSERT cannot return a value; on failure the pointer stays null and
  // callers assert on it.
  static IConnectionPointContainer* ContainerOf(IEngine* engine) {
    IConnectionPointContainer* container = nullptr;
    EXPECT_EQ(
        engine->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
        S_OK);
    return container;
  }

  IEngine* NewEngine() {
    IEngine* engine = nullptr;
    EXPECT_EQ(lib().CreateEngine(nullptr, IID_IEngine, reinterpret_cast<void**>(&engine)), S_OK);
    return engine;
  }
};

TEST_F(ComponentTest, EntryPointsAndClassObjects) {
  ASSERT_NE(lib().canUnloadNow, nullptr);
  ASSERT_NE(lib().registerServer, nullptr);
  ASSERT_NE(lib().unregisterServer, nullptr);

  // The pointer is preset to a non-null value so that the failure path is seen to write null.
  IUnknown* object = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(lib().getClassObject(CLSID_Engine, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(lib().getClassObject(kEventHandlerClsid, IID_IClassFactory,
                                 reinterpret_cast<void**>(&object)),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  // An interface IID passed where a CLSID belongs is refused like any other unknown class.
  EXPECT_EQ(lib().getClassObject(IID_IEngine, IID_IClassFactory, reinterpret_cast<void**>(&object)),
            CLASS_E_CLASSNOTAVAILABLE);

  // The class object is made once and handed out again.
  IClassFactory* first = nullptr;
  IClassFactory* second = nullptr;
  ASSERT_EQ(lib().getClassObject(CLSID_Engine, IID_IClassFactory, reinterpret_cast<void**>(&first)),
            S_OK);
  ASSERT_EQ(lib().getClassObject(CLSID_Engine, IID_IUnknown, reinterpret_cast<void**>(&second)),
            S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(first), static_cast<IUnknown*>(second));
  // The class object answers IClassFactory and IUnknown but not the interface of the objects it
  // creates.
  EXPECT_EQ(lib().getClassObject(CLSID_Engine, IID_IEngine, reinterpret_cast<void**>(&object)),
            E_NOINTERFACE);
  EXPECT_EQ(first->CreateInstance(nullptr, IID_IEngine, nullptr), E_POINTER);
  second->Release();

  // The module count: live objects and LockServer locks, not class objects.
  EXPECT_EQ(lib().canUnloadNow(), S_OK);
  IEngine* engine = nullptr;
  ASSERT_EQ(first->CreateInstance(nullptr, IID_IEngine, reinterpret_cast<void**>(&engine)), S_OK);
  EXPECT_EQ(lib().canUnloadNow(), S_FALSE);
  IEnumConnectionPoints* points = nullptr;
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(
      engine->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
      S_OK);
  ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
  container->Release();
  engine->Release();
  // The enumerator keeps the engine alive, and so the module, after the caller's engine and
  // container references are gone.
  EXPECT_EQ(lib().canUnloadNow(), S_FALSE);  // the enumerator holds the object
  points->Release();
  EXPECT_EQ(lib().canUnloadNow(), S_OK);
  // A LockServer lock counts like a live object until it is taken back.
  EXPECT_EQ(first->LockServer(TRUE), S_OK);
  EXPECT_EQ(lib().canUnloadNow(), S_FALSE);
  EXPECT_EQ(first->LockServer(FALSE), S_OK);
  EXPECT_EQ(lib().canUnloadNow(), S_OK);
  first->Release();
}

// The version record marks the library as self-registering; the toolbox
// bitmap the Scripting class registers is inside.
TEST_F(ComponentTest, VersionRecordAndToolboxBitmap) {
  const DWORD size = GetFileVersionInfoSizeW(lib().path.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> record(size);
  ASSERT_TRUE(GetFileVersionInfoW(lib().path.c_str(), 0, size, record.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The fixed file info must carry these exact file and product version numbers.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  wchar_t* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(record.data(), L"\\StringFileInfo\\040904B0\\OLESelfRegister",
                             reinterpret_cast<void**>(&text), &length));
  // Some version-resource readers report an empty string value as length 0 and others as 1 for its
  // terminator, so both are accepted.
  EXPECT_LE(length, 1u);  // empty: at most its terminator
  if (length == 1) {
    EXPECT_EQ(text[0], L'\0');
  }

  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(lib().module, MAKEINTRESOURCEW(102), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  DIBSECTION dib{};
  ASSERT_EQ(GetObjectW(bitmap, sizeof dib, &dib), static_cast<int>(sizeof dib));
  EXPECT_EQ(dib.dsBm.bmWidth, 16);
  EXPECT_EQ(dib.dsBm.bmHeight, 16);
  EXPECT_EQ(dib.dsBmih.biBitCount, 4);  // 16 colours
  DeleteObject(bitmap);
}

TEST_F(ComponentTest, InterfacesOfEngine) {
  IEngine* engine = NewEngine();
  ASSERT_NE(engine, nullptr);
  IUnknown* unknown = nullptr;
  IDispatch* dispatch = nullptr;
  ISupportErrorInfo* errorInfo = nullptr;
  ASSERT_EQ(engine->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  ASSERT_EQ(engine->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  // IEngine derives from IDispatch, so both interfaces share one pointer.
  EXPECT_EQ(static_cast<IUnknown*>(dispatch), static_cast<IUnknown*>(engine));
  ASSERT_EQ(engine->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&errorInfo)),
            S_OK);
  // Rich error info is promised for IEngine only.
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IEngine), S_OK);
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(engine->QueryInterface(IID_IPersist, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // A null out pointer is refused with E_POINTER instead of being written to.
  EXPECT_EQ(engine->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  // IDispatch from the type library.
  UINT count = 0;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualIID(attr->guid, IID_IEngine));
  info->ReleaseTypeAttr(attr);
  info->Release();
  EXPECT_EQ(dispatch->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
  // The lower-case name shows that name lookup ignores case; "Nonsense" is looked up separately
  // after the loop.
  const wchar_t* names[] = {L"InitSearchEx", L"createhtmlstring", L"Nonsense"};
  DISPID ids[1] = {};
  for (int i = 0; i < 2; ++i) {
    LPOLESTR name = const_cast<LPOLESTR>(names[i]);
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, ids), S_OK);
    // DISPID 6 is the one Invoke is called with below.
    EXPECT_EQ(ids[0], i == 0 ? 6 : 7);
  }
  LPOLESTR unknownName = const_cast<LPOLESTR>(names[2]);
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &unknownName, 1, 0, ids), DISP_E_UNKNOWNNAME);

  // A call through Invoke reaches the slot: InitSearchEx before init.
  VARIANTARG args[6];
  for (auto& a : args) VariantInit(&a);
  Text words(L"apple");
  args[5].vt = VT_BSTR;
  args[5].bstrVal = words;  // szWords
  args[4].vt = VT_BSTR;
  args[4].bstrVal = nullptr;  // szWhere
  args[3].vt = VT_I4;
  args[3].lVal = 0;
  args[2].vt = VT_I4;
  args[2].lVal = 1;
  args[1].vt = VT_I4;
  args[1].lVal = 0;
  args[0].vt = VT_I4;
  args[0].lVal = 0;
  // The fields are the arguments, the named DISPIDs, the argument count and the named-argument
  // count.
  DISPPARAMS params{args, nullptr, 6, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  // The engine's code travels as the exception's code, as script hosts read it.
  EXPECT_EQ(
      dispatch->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &exception, nullptr),
      DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, kNotInitialised);
  // The engine fills these strings in EXCEPINFO, and the caller owns them; SysFreeString on any
  // left null does nothing.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);

  errorInfo->Release();
  dispatch->Release();
  unknown->Release();
  engine->Release();
}

TEST_F(ComponentTest, Aggregation) {
  OuterObject outer;
  IUnknown* inner = nullptr;
  // With an outer object, only IUnknown may be requested, as COM aggregation requires.
  EXPECT_EQ(lib().CreateEngine(&outer, IID_IEngine, reinterpret_cast<void**>(&inner)),
            CLASS_E_NOAGGREGATION);
  // The returned pointer is the inner object's own IUnknown, which is not delegated to the outer
  // object.
  ASSERT_EQ(lib().CreateEngine(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  outer.inner = inner;
  // The live inner object keeps the module loaded.
  EXPECT_EQ(lib().canUnloadNow(), S_FALSE);

  // Through the outer object: the inner interfaces answer, and their IUnknown
  // is the outer one.
  IEngine* engine = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IEngine, reinterpret_cast<void**>(&engine)), S_OK);
  const ULONG outerRefs = outer.refs();
  engine->AddRef();
  // The engine interface came through the outer object, so its AddRef lands on the outer object's
  // count.
  EXPECT_EQ(outer.refs(), outerRefs + 1);  // counted on the outer object
  engine->Release();
  IUnknown* identity = nullptr;
  ASSERT_EQ(engine->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  // The inner object keeps its own identity.
  IUnknown* innerIdentity = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&innerIdentity)), S_OK);
  // Asked through its own IUnknown, the inner object answers with itself, not the outer object.
  EXPECT_EQ(innerIdentity, inner);
  innerIdentity->Release();
  VARIANT_BOOL found = VARIANT_TRUE;
  Text words(L"apple");
  // The call fails before init, yet still writes VARIANT_FALSE over the preset VARIANT_TRUE.
  EXPECT_EQ(engine->InitSearch(words, &found), kNotInitialised);
  EXPECT_EQ(found, VARIANT_FALSE);
  engine->Release();

  // Every reference taken through the outer object has been released, leaving only its initial
  // one.
  EXPECT_EQ(outer.refs(), 1u);
  // Releasing the inner object's own IUnknown to zero destroys it, and the module count falls back
  // to zero.
  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(lib().canUnloadNow(), S_OK);
}

TEST_F(ComponentTest, ConnectionPoints) {
  IEngine* engine = NewEngine();
  ASSERT_NE(engine, nullptr);
  IConnectionPointContainer* container = ContainerOf(engine);
  ASSERT_NE(container, nullptr);
  IConnectionPoint* point = nullptr;
  // Only the event interface has a connection point.
  EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, &point),
            CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(DIID__IEngineEvents, &point), S_OK);
  IID iid{};
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_TRUE(IsEqualIID(iid, DIID__IEngineEvents));
  IConnectionPointContainer* back = nullptr;
  ASSERT_EQ(point->GetConnectionPointContainer(&back), S_OK);
  EXPECT_EQ(back, container);
  back->Release();

  IEnumConnectionPoints* points = nullptr;
  ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
  IConnectionPoint* listed[2] = {};
  ULONG fetched = 0;
  // Asking for two points while only one exists yields one and S_FALSE.
  EXPECT_EQ(points->Next(2, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(listed[0], point);
  // The enumerator hands out counted references, so each one fetched must be released.
  listed[0]->Release();
  points->Release();

  PlainObject improper;
  // The cookie is preset so that the failed Advise is seen to reset it to 0.
  DWORD cookie = 99;
  // PlainObject answers neither IDispatch nor the event interface, so Advise refuses it without
  // keeping a reference.
  EXPECT_EQ(point->Advise(&improper, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(improper.refs(), 1u);  // nothing kept

  RecordingSink sink;
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  // The sink starts at 1 because it lives on the stack, and Advise adds exactly one reference.
  EXPECT_EQ(sink.refs(), 2u);  // held with one reference
  IEnumConnections* connections = nullptr;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  CONNECTDATA data{};
  ASSERT_EQ(connections->Next(1, &data, nullptr), S_OK);
  EXPECT_EQ(data.dwCookie, cookie);
  // The enumerator AddRefs the sink it reports, so that reference is given back here.
  data.pUnk->Release();
  EXPECT_EQ(connections->Next(1, &data, nullptr), S_FALSE);
  connections->Release();

  // Searching raises no events.
  VARIANT_BOOL found = VARIANT_TRUE;
  Text words(L"apple");
  EXPECT_EQ(engine->InitSearch(words, &found), kNotInitialised);
  EXPECT_TRUE(sink.calls.empty());

  // An unknown cookie is refused and leaves the real connection in place.
  EXPECT_EQ(point->Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(sink.refs(), 1u);

  // A sink still connected when the object ends is released.
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  point->Release();
  container->Release();
  engine->Release();
  // Destroying the engine released the connected sink's reference without an Unadvise.
  EXPECT_EQ(sink.refs(), 1u);
}

TEST_F(ComponentTest, MissingOutPlacesAndCallsBeforeInit) {
  IEngine* engine = NewEngine();
  ASSERT_NE(engine, nullptr);
  Text words(L"apple");
  // Each missing out pointer is reported as E_POINTER before the init state is checked.
  EXPECT_EQ(engine->InitSearch(words, nullptr), E_POINTER);
  EXPECT_EQ(engine->ExecuteSearch(nullptr), E_POINTER);
  EXPECT_EQ(engine->InitSearchEx(words, nullptr, 0, 1, 0, 0, nullptr), E_POINTER);
  EXPECT_EQ(engine->CreateHTMLString(1, nullptr), E_POINTER);
  // GetWrongSearchWord accepts a null out pointer and simply writes nothing.
  EXPECT_EQ(engine->GetWrongSearchWord(nullptr), S_OK);  // nothing to write

  LONG size = 77;
  EXPECT_EQ(engine->ExecuteSearch(&size), kNotInitialised);
  // Even when failing, ExecuteSearch overwrites the preset size with 0.
  EXPECT_EQ(size, 0);
  LONG status = 77;
  EXPECT_EQ(engine->InitSearchEx(words, nullptr, 0, 1, 0, 0, &status), kNotInitialised);
  EXPECT_EQ(status, -9);
  BSTR word = nullptr;
  EXPECT_EQ(engine->GetWrongSearchWord(&word), S_OK);
  // The word is an empty BSTR, not a null one, since Take would turn null into "(null)".
  EXPECT_EQ(Take(word), L"");
  engine->Release();
}

// A small index run through IEngine::index with sinks attached, then the
// searches of a script client on the catalog it built, and init's two modes.
TEST_F(ComponentTest, IndexRunEventsAndSearches) {
  TestEnv env;
  env.UseCatalogFolder();
  // The index run covers only drive P, which is mapped below onto the docs folder.
  env.SetSetting("index", "drives", "P");
  env.SetSetting("ExtensionMap", "txt", "@text");
  // Even i gives 12 files with "apple pear" and odd i gives 11 files with "plum and apple"
  // followed by a word ending in a non-ASCII byte, so apple is in all 23.
  for (int i = 0; i < 23; ++i) {
    env.WriteFile("docs/f" + std::to_string(100 + i) + ".txt",
                  i % 2 == 0 ? "apple pear\r\n" : "plum and apple caf\xE9\r\n");
  }
  const Status substituted = platform::SubstituteDrive('P', env.Path("docs"));
  ASSERT_TRUE(substituted.ok()) << substituted.message();
  // Hits are checked for presence: the drive stays until the searches are done.
  struct DriveGuard {
    // The destructor removes the drive on every way out of the test, including a failed ASSERT.
    ~DriveGuard() { platform::RemoveSubstitutedDrive('P'); }
  } driveGuard;

  IEngine* engine = NewEngine();
  ASSERT_NE(engine, nullptr);
  IConnectionPointContainer* container = ContainerOf(engine);
  ASSERT_NE(container, nullptr);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID__IEngineEvents, &point), S_OK);
  // The failing sink is advised first to show that one sink's E_FAIL does not keep the later sinks
  // from their events.
  RecordingSink failing(RecordingSink::Mode::Fail);
  RecordingSink leaving(RecordingSink::Mode::Disconnect);
  RecordingSink recording;
  DWORD cookies[3] = {};
  ASSERT_EQ(point->Advise(&failing, &cookies[0]), S_OK);
  ASSERT_EQ(point->Advise(&leaving, &cookies[1]), S_OK);
  // The leaving sink needs its point and cookie to unadvise itself at its first event.
  leaving.Connected(point, cookies[1]);
  ASSERT_EQ(point->Advise(&recording, &cookies[2]), S_OK);

  {
    // The dialog: Start, the closing box answered, Close.
    DialogDriver driver(GetCurrentThreadId(), [](DialogDriver& d) {
      HWND dialog = d.WaitForDialog();
      if (dialog == nullptr) return;
      DialogDriver::Click(dialog, 206);
      const FoundBox closing = d.WaitForBox(dialog);
      if (closing.window != nullptr) DialogDriver::Click(closing.window, IDOK);
      // The last click waits until that control is enabled again, after the run has ended.
      d.WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, 1)) != FALSE; });
      DialogDriver::Click(dialog, 1);
    });
    EXPECT_EQ(engine->index(), S_OK);
    driver.Join();
    EXPECT_TRUE(driver.failures.empty()) << ::testing::PrintToString(driver.failures);
  }

  // Progress arrived in order on the sinks that stayed; the last counts are
  // the run's totals.
  ASSERT_FALSE(recording.calls.empty());
  LONG lastFound = -1;
  LONG lastCompiled = -1;
  for (const auto& [id, value] : recording.calls) {
    ASSERT_TRUE(id == 1 || id == 2) << id;
    // DISPID 2 carries the count of files found and DISPID 1 the count compiled, and each must
    // never decrease.
    LONG& last = id == 2 ? lastFound : lastCompiled;
    EXPECT_GE(value, last);
    last = value;
  }
  EXPECT_EQ(lastFound, 23);
  EXPECT_EQ(lastCompiled, 23);
  // The failing sink received as many events as the recording sink, despite answering E_FAIL every
  // time.
  EXPECT_EQ(failing.calls.size(), recording.calls.size());
  EXPECT_EQ(leaving.calls.size(), 1u);
  EXPECT_GE(recording.calls.size(), 4u);  // throttled, yet more than the final pair
  // The leaving sink has already unadvised itself, so its cookie is no longer known.
  EXPECT_EQ(point->Unadvise(cookies[1]), CONNECT_E_NOCONNECTION);
  point->Release();
  container->Release();

  // The catalog the run saved, opened for searching.
  ASSERT_EQ(engine->init(VARIANT_TRUE), S_OK);
  LONG size = 77;
  EXPECT_EQ(engine->ExecuteSearch(&size), kNotReady);  // no query set up yet
  EXPECT_EQ(size, 0);
  VARIANT_BOOL found = VARIANT_FALSE;
  EXPECT_EQ(engine->InitSearch(Text(L"apple"), &found), S_OK);
  EXPECT_EQ(found, VARIANT_TRUE);
  BSTR word = nullptr;
  EXPECT_EQ(engine->GetWrongSearchWord(&word), S_OK);
  EXPECT_EQ(Take(word), L"");
  EXPECT_EQ(engine->ExecuteSearch(&size), S_OK);
  // apple is in every file, so all 23 are hits.
  EXPECT_EQ(size, 23);
  // Text outside ASCII goes through the system code page both ways.
  EXPECT_EQ(engine->InitSearch(Text(L"caf\u00e9"), &found), S_OK);
  EXPECT_EQ(engine->ExecuteSearch(&size), S_OK);
  // The non-ASCII word is in the 11 odd-numbered files only.
  EXPECT_EQ(size, 11);
  BSTR page = nullptr;
  ASSERT_EQ(engine->CreateHTMLString(1, &page), S_OK);
  const std::wstring html = Take(page);
  EXPECT_NE(html.find(L"caf\u00e9"), std::wstring::npos);
  // f101.txt is the first odd-numbered file, so it contains the word and appears on page 1.
  EXPECT_NE(html.find(L"f101.txt"), std::wstring::npos);

  // One unknown word fails the whole setup and is then reported by GetWrongSearchWord.
  EXPECT_EQ(engine->InitSearch(Text(L"zebra apple"), &found), kWordNotFound);
  EXPECT_EQ(found, VARIANT_FALSE);
  EXPECT_EQ(engine->GetWrongSearchWord(&word), S_OK);
  EXPECT_EQ(Take(word), L"zebra");

  const struct {
    const wchar_t* words;
    const wchar_t* where;
    LONG distance;
    LONG maxDistance;
    HRESULT result;
    LONG status;
    LONG hits;  // after ExecuteSearch, when the setup succeeded
  } kQueries[] = {
      {L"apple pear", nullptr, 0, 1, S_OK, 0, 12},
      {L"apple -pear", L"", 0, 1, S_OK, 0, 11},
      {L"apple plum", nullptr, 1, 1, S_OK, 0, 0},   // never next to each other
      {L"apple plum", nullptr, 3, 1, S_OK, 0, 11},  // positions 1 and 3: 3 - 1 < 3
      {L"apple plum", nullptr, 1, 0, S_OK, 0, 11},  // apart: never within 1
      {L"zebra", nullptr, 0, 1, kWordNotFound, -1, 0},
      {L"", nullptr, 0, 1, kNoSearchWord, -2, 0},
      {L"-apple", nullptr, 0, 1, kNoSearchWord, -2, 0},
      {nullptr, nullptr, 0, 1, kEmptyQuery, -9, 0},  // a null string stays missing
  };
  for (const auto& q : kQueries) {
    SCOPED_TRACE(q.words != nullptr ? q.words : L"(null)");
    LONG status = 77;
    // The Text temporaries live until the end of the full expression, so the BSTRs outlast the
    // call.
    EXPECT_EQ(engine->InitSearchEx(Text(q.words), Text(q.where), q.distance, q.maxDistance, 0, 0,
                                   &status),
              q.result);
    EXPECT_EQ(status, q.status);
    if (q.result == S_OK) {
      EXPECT_EQ(engine->ExecuteSearch(&size), S_OK);
      EXPECT_EQ(size, q.hits);
    }
  }

  // init with 1 (true in many languages) opens for searching: hits stay.
  ASSERT_EQ(engine->init(1), S_OK);
  ASSERT_EQ(engine->InitSearch(Text(L"apple"), &found), S_OK);
  EXPECT_EQ(engine->ExecuteSearch(&size), S_OK);
  EXPECT_EQ(size, 23);
  // init with 0 starts a build; given up without a save, it leaves the saved
  // catalog as it was: the hits are still there.
  ASSERT_EQ(engine->init(VARIANT_FALSE), S_OK);
  // The build started by init(VARIANT_FALSE) is given up by opening for searching again.
  ASSERT_EQ(engine->init(VARIANT_TRUE), S_OK);
  ASSERT_EQ(engine->InitSearch(Text(L"apple"), &found), S_OK);
  EXPECT_EQ(engine->ExecuteSearch(&size), S_OK);
  EXPECT_EQ(size, 23);
  engine->Release();
}

}  // namespace
}  // namespace quorvan::test
