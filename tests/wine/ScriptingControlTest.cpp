// The Scripting control driven as a control container drives it: its
// interfaces and identity, aggregation, the extent through a stream and a
// storage, the design-view picture in a memory DC, class information, the
// safety options decided by the host page's address, the control without an
// Engine class, and EditDocument's message box and shell launch.

#include <gtest/gtest.h>

#include <objsafe.h>
#include <urlmon.h>

#include <string>
#include <thread>
#include <vector>

#include "ComTestSupport.h"

namespace quorvan::test {
namespace {

// Registry path of the Engine class under HKEY_CLASSES_ROOT; WithoutEngineClass deletes this whole
// tree after registering the library and expects the control to be created anyway.
const wchar_t kEngineKey[] = L"CLSID\\{1ABFCAA1-73CF-4C8C-90E2-95E1CCDA2268}";

// A client site whose container's moniker names the page `address`.
class FakeSite final : public IOleClientSite, public TestObject {
 public:
  // The pointer is kept, not the text, so the string must outlive the site; a null address is used
  // only in the case where the site is never handed to the control.
  explicit FakeSite(const wchar_t* address) : address_(address) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
      *out = static_cast<IOleClientSite*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Release never deletes: each site lives on the test's stack, and the tests read refs()
  // afterwards to check that the control gave back every reference it took.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD which, IMoniker** out) override {
    *out = nullptr;
    // Only the container's moniker is answered, built from the page address, so in
    // SafetyFollowsTheHostPage the only thing that differs between cases is this address.
    if (which != OLEWHICHMK_CONTAINER) return E_FAIL;
    return CreateURLMoniker(nullptr, address_, out);
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

 private:
  const wchar_t* address_;
};

// A windowless in-place site that places the control at `position` and
// records activation; it also takes property-change notifications.
class WindowlessSite final : public IOleClientSite,
                             public IOleInPlaceSiteWindowless,
                             public IPropertyNotifySink,
                             public TestObject {
 public:
  // IOleInPlaceSiteEx, IOleInPlaceSite and IOleWindow are all answered through the
  // IOleInPlaceSiteWindowless base, since that interface derives from each of them.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleInPlaceSiteWindowless) ||
               IsEqualIID(iid, IID_IOleInPlaceSiteEx) || IsEqualIID(iid, IID_IOleInPlaceSite) ||
               IsEqualIID(iid, IID_IOleWindow)) {
      *out = static_cast<IOleInPlaceSiteWindowless*>(this);
    } else if (IsEqualIID(iid, IID_IPropertyNotifySink)) {
      *out = static_cast<IPropertyNotifySink*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  // IOleClientSite.
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
  // IOleWindow and IOleInPlaceSite.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    *window = nullptr;
    // The site owns no window, so the control has nothing to create a child window in and is
    // expected to activate windowless.
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  // The plain activation and deactivation notices are refused with E_UNEXPECTED; only the Ex forms
  // below record anything, and the test checks those records.
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  // The rectangle from (5,5) to (105,55) is where the control draws when Draw gets no bounds; with
  // the right and bottom edges exclusive, its last row is y = 54, which the activation test reads.
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT position, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO) override {
    *frame = nullptr;
    *doc = nullptr;
    *position = {5, 5, 105, 55};
    *clip = *position;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
  // IOleInPlaceSiteEx.
  HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL*, DWORD flags) override {
    // One entry per activation, so the test can require exactly one call with exactly
    // ACTIVATE_WINDOWLESS.
    activations.push_back(flags);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override {
    ++deactivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_OK; }
  // IOleInPlaceSiteWindowless.
  HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override { return S_OK; }
  // S_FALSE tells the control that it holds neither the mouse capture nor, below, the focus.
  HRESULT STDMETHODCALLTYPE GetCapture() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetCapture(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFocus() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetFocus(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override {
    return S_FALSE;
  }
  // IPropertyNotifySink.
  HRESULT STDMETHODCALLTYPE OnChanged(DISPID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID) override { return S_OK; }

  // Flags passed to each OnInPlaceActivateEx call, in call order.
  std::vector<DWORD> activations;
  // Number of OnInPlaceDeactivateEx calls; expected to be 1 after InPlaceDeactivate.
  int deactivations = 0;
};

class ScriptingControlTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test reaches a null library
  // module.
  void SetUp() override {
    ASSERT_NE(lib().module, nullptr) << "cannot load the component library";
    // S_OK rather than S_FALSE shows the apartment was newly opened, so TearDown's CoUninitialize
    // balances it.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  static ComponentLibrary& lib() { return ComponentLibrary::Get(); }

  // Goes through the library's class factory for CLSID_Scripting; the factory is released right
  // after CreateInstance whatever its result, and `outer` is passed through for the aggregation
  // test.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** out) {
    IClassFactory* factory = nullptr;
    HRESULT hr = lib().getClassObject(CLSID_Scripting, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, iid, out);
    factory->Release();
    return hr;
  }

  // Creation failure is only an expectation, so a null result reaches the caller, which asserts
  // where it must.
  template <class T>
  static T* New(REFIID iid) {
    T* object = nullptr;
    EXPECT_EQ(Create(nullptr, iid, reinterpret_cast<void**>(&object)), S_OK);
    return object;
  }

  // The returned pointer carries a reference of its own that the caller must Release.
  template <class T>
  static T* Ask(IUnknown* object, REFIID iid) {
    T* out = nullptr;
    EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&out)), S_OK);
    return out;
  }
};

TEST_F(ScriptingControlTest, InterfacesAndIdentity) {
  IUnknown* control = New<IUnknown>(IID_IUnknown);
  ASSERT_NE(control, nullptr);
  // For every interface listed, asking the returned pointer for IUnknown must give the same
  // pointer as `control`, which is the COM identity rule.
  const IID* answered[] = {&IID_IScripting,
                           &IID_IDispatch,
                           &IID_IViewObjectEx,
                           &IID_IViewObject2,
                           &IID_IViewObject,
                           &IID_IOleInPlaceObjectWindowless,
                           &IID_IOleInPlaceObject,
                           &IID_IOleWindow,
                           &IID_IOleInPlaceActiveObject,
                           &IID_IOleControl,
                           &IID_IOleObject,
                           &IID_IPersistStreamInit,
                           &IID_IPersist,
                           &IID_ISupportErrorInfo,
                           &IID_IConnectionPointContainer,
                           &IID_ISpecifyPropertyPages,
                           &IID_IQuickActivate,
                           &IID_IPersistStorage,
                           &IID_IDataObject,
                           &IID_IProvideClassInfo,
                           &IID_IProvideClassInfo2,
                           &IID_IObjectSafety};
  for (const IID* iid : answered) {
    IUnknown* part = nullptr;
    ASSERT_EQ(control->QueryInterface(*iid, reinterpret_cast<void**>(&part)), S_OK);
    IUnknown* identity = nullptr;
    ASSERT_EQ(part->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, control);  // one object behind every interface
    identity->Release();
    part->Release();
  }
  // Starting from a non-null value lets the loop prove the control writes null on refusal instead
  // of leaving the out value as it was.
  IUnknown* none = reinterpret_cast<IUnknown*>(1);
  for (const IID* iid : {&IID_IEngine, &IID_IPersistPropertyBag, &IID_IClassFactory}) {
    EXPECT_EQ(control->QueryInterface(*iid, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
  }

  auto* errors = Ask<ISupportErrorInfo>(control, IID_ISupportErrorInfo);
  // Only IScripting claims rich error information; IDispatch on the same object answers S_FALSE.
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IScripting), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  errors->Release();

  // One connection point, for IPropertyNotifySink; the control raises no events.
  auto* container = Ask<IConnectionPointContainer>(control, IID_IConnectionPointContainer);
  IConnectionPoint* point = nullptr;
  EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, &point), S_OK);
  ASSERT_NE(point, nullptr);
  point->Release();
  // The events interface has no connection point even though the class information below still
  // names it as the default source.
  EXPECT_EQ(container->FindConnectionPoint(DIID__IScriptingEvents, &point), CONNECT_E_NOCONNECTION);
  container->Release();

  auto* info = Ask<IProvideClassInfo2>(control, IID_IProvideClassInfo2);
  GUID source{};
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_TRUE(IsEqualGUID(source, DIID__IScriptingEvents));
  ITypeInfo* type = nullptr;
  ASSERT_EQ(info->GetClassInfo(&type), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(type->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_Scripting));
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  type->ReleaseTypeAttr(attr);
  type->Release();
  info->Release();

  auto* pages = Ask<ISpecifyPropertyPages>(control, IID_ISpecifyPropertyPages);
  // Junk values beforehand show that GetPages resets both fields to an empty list.
  CAUUID list{5, reinterpret_cast<GUID*>(1)};
  EXPECT_EQ(pages->GetPages(&list), S_OK);
  EXPECT_EQ(list.cElems, 0u);
  EXPECT_EQ(list.pElems, nullptr);
  pages->Release();

  auto* object = Ask<IOleObject>(control, IID_IOleObject);
  DWORD status = 0;
  EXPECT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  // The same status bits are expected again from QuickActivate in QuickAndWindowlessActivation.
  EXPECT_EQ(status, 0x20591u);
  CLSID clsid{};
  EXPECT_EQ(object->GetUserClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Scripting));
  // Without a site there is nothing to activate in; the verb still succeeds.
  EXPECT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  object->Release();
  // Releasing the last reference must reach 0, after which the library reports it can be unloaded,
  // so no object or lock of it is left behind.
  EXPECT_EQ(control->Release(), 0u);
  EXPECT_EQ(lib().canUnloadNow(), S_OK);
}

TEST_F(ScriptingControlTest, Aggregation) {
  OuterObject outer;
  IScripting* refused = nullptr;
  // With an outer unknown only IUnknown may be requested; asking for IScripting is refused with
  // CLASS_E_NOAGGREGATION.
  EXPECT_EQ(Create(&outer, IID_IScripting, reinterpret_cast<void**>(&refused)),
            CLASS_E_NOAGGREGATION);
  // The inner object's own unknown is kept in the outer object, through which Ask then reaches
  // IViewObject2.
  ASSERT_EQ(Create(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  auto* view = Ask<IViewObject2>(&outer, IID_IViewObject2);
  IUnknown* identity = nullptr;
  ASSERT_EQ(view->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));  // the outer object's identity
  identity->Release();
  // AddRef through an inner interface must raise the outer object's count, showing the inner
  // object delegates its counting.
  const ULONG before = outer.refs();
  view->AddRef();
  EXPECT_EQ(outer.refs(), before + 1);  // counted by the outer object
  view->Release();
  // The second Release balances the reference taken by Ask.
  view->Release();
  // The inner unknown is the control's own count; releasing it must destroy the object, and
  // canUnloadNow then confirms nothing is left.
  EXPECT_EQ(outer.inner->Release(), 0u);
  outer.inner = nullptr;
  EXPECT_EQ(lib().canUnloadNow(), S_OK);
}

TEST_F(ScriptingControlTest, ExtentThroughStreamAndStorage) {
  auto* first = New<IOleObject>(IID_IOleObject);
  SIZEL extent{1234, 5678};
  ASSERT_EQ(first->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
  auto* stream = Ask<IPersistStreamInit>(first, IID_IPersistStreamInit);
  // SetExtent marks the control dirty; Save with fClearDirty TRUE must clear that flag, hence
  // S_FALSE afterwards.
  EXPECT_EQ(stream->IsDirty(), S_OK);
  IStream* bytes = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &bytes), S_OK);
  ASSERT_EQ(stream->Save(bytes, TRUE), S_OK);
  EXPECT_EQ(stream->IsDirty(), S_FALSE);
  STATSTG stat{};
  ASSERT_EQ(bytes->Stat(&stat, STATFLAG_NONAME), S_OK);
  // The saved state is expected at exactly 12 bytes; the truncation below depends on this size.
  EXPECT_EQ(stat.cbSize.QuadPart, 12u);
  stream->Release();

  IStorage* storage = nullptr;
  // An unnamed compound file that is deleted when its last reference goes.
  ASSERT_EQ(StgCreateDocfile(
                nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE,
                0, &storage),
            S_OK);
  auto* persist = Ask<IPersistStorage>(first, IID_IPersistStorage);
  ASSERT_EQ(persist->Save(storage, FALSE), S_OK);
  persist->Release();
  first->Release();

  // A new control from each: the same extent.
  const LARGE_INTEGER start{};
  // Save left the seek pointer at the end of the stream, so it is rewound before a new control
  // reads it.
  ASSERT_EQ(bytes->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  auto* fromStream = New<IPersistStreamInit>(IID_IPersistStreamInit);
  ASSERT_EQ(fromStream->Load(bytes), S_OK);
  auto* fromStorage = New<IPersistStorage>(IID_IPersistStorage);
  ASSERT_EQ(fromStorage->Load(storage), S_OK);
  // Both new controls, one loaded from the stream and one from the storage, must report the extent
  // set on the first.
  for (IUnknown* control :
       {static_cast<IUnknown*>(fromStream), static_cast<IUnknown*>(fromStorage)}) {
    auto* object = Ask<IOleObject>(control, IID_IOleObject);
    SIZEL loaded{};
    EXPECT_EQ(object->GetExtent(DVASPECT_CONTENT, &loaded), S_OK);
    EXPECT_EQ(loaded.cx, 1234);
    EXPECT_EQ(loaded.cy, 5678);
    object->Release();
  }
  // A stream too short for the extent is refused.
  ASSERT_EQ(bytes->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ULARGE_INTEGER shortSize{};
  shortSize.QuadPart = 8;
  // Cutting the 12 saved bytes down to 8 makes the stream too short, and Load must report a
  // failure.
  ASSERT_EQ(bytes->SetSize(shortSize), S_OK);
  EXPECT_TRUE(FAILED(fromStream->Load(bytes)));
  fromStream->Release();
  fromStorage->Release();
  storage->Release();
  bytes->Release();
}

TEST_F(ScriptingControlTest, DrawsRectangleAndNameIntoMemoryDc) {
  auto* view = New<IViewObjectEx>(IID_IViewObjectEx);
  constexpr int kWidth = 300;
  constexpr int kHeight = 100;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  // Grey in every pixel first, so untouched pixels differ from both the black border and the white
  // inside.
  for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = 0x00808080;  // grey
  // Black pen, white brush: the rectangle's border and inside tell apart.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // The rectangle runs from (10,10) to (290,90); its vertical middle is y = 50.
  const RECTL bounds{10, 10, 290, 90};
  ASSERT_EQ(
      view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0),
      S_OK);
  // GDI may batch drawing calls, so they are flushed before the DIB memory is read directly.
  GdiFlush();
  // The top byte is masked off; row y starts at y * 300, so (10,50) is pixel 15010.
  auto at = [&](int x, int y) { return pixels[y * kWidth + x] & 0x00FFFFFF; };
  EXPECT_EQ(at(5, 5), 0x808080u);    // outside: untouched
  EXPECT_EQ(at(10, 50), 0u);         // the left border
  EXPECT_EQ(at(150, 10), 0u);        // the top border
  EXPECT_EQ(at(20, 80), 0xFFFFFFu);  // inside, filled with the brush
  // The name: dark pixels above the middle line (its baseline), around the centre.
  int textAbove = 0;
  int textBelowCentreLine = 0;
  // Counts non-white pixels in the inner area x 40 to 259 and y 20 to 79, split at y = 50: rows 20
  // to 49 count as above the centre line.
  for (int y = 20; y < 80; ++y) {
    for (int x = 40; x < 260; ++x) {
      if (at(x, y) != 0xFFFFFFu) (y < 50 ? textAbove : textBelowCentreLine)++;
    }
  }
  EXPECT_GT(textAbove, 50);
  EXPECT_GT(textAbove, textBelowCentreLine);  // baseline at the middle: descenders only below
  EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_LEFT | TA_TOP));  // restored
  // Without bounds and not active in place there is nowhere to draw.
  EXPECT_EQ(
      view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, nullptr, nullptr, nullptr, 0),
      E_INVALIDARG);
  // The bitmap is deselected before being deleted, since GDI does not delete a bitmap still
  // selected into a DC.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  view->Release();
}

// A container that quick-activates the control and activates it in place
// without a window; the control then draws where the site put it.
TEST_F(ScriptingControlTest, QuickAndWindowlessActivation) {
  WindowlessSite site;
  auto* quick = New<IQuickActivate>(IID_IQuickActivate);
  QACONTAINER container{};
  container.cbSize = sizeof container;
  // The same site serves as both client site and property sink, so its reference count covers both
  // roles.
  container.pClientSite = &site;
  container.pPropertyNotifySink = &site;
  QACONTROL control{};
  control.cbSize = sizeof control;
  ASSERT_EQ(quick->QuickActivate(&container, &control), S_OK);
  EXPECT_EQ(control.dwMiscStatus, 0x20591u);
  // A non-zero cookie shows the sink was connected to the control's IPropertyNotifySink point.
  EXPECT_NE(control.dwPropNotifyCookie, 0u);
  EXPECT_EQ(control.dwEventCookie, 0u);  // no events

  auto* object = Ask<IOleObject>(quick, IID_IOleObject);
  IOleClientSite* held = nullptr;
  // The control must hand back the exact site given in QACONTAINER, with a reference released on
  // the next line.
  ASSERT_EQ(object->GetClientSite(&held), S_OK);
  EXPECT_EQ(held, static_cast<IOleClientSite*>(&site));
  held->Release();
  // With a site that allows windowless activation, OnInPlaceActivateEx must be called once with
  // only ACTIVATE_WINDOWLESS.
  ASSERT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, nullptr, nullptr), S_OK);
  ASSERT_EQ(site.activations.size(), 1u);
  EXPECT_EQ(site.activations[0], static_cast<DWORD>(ACTIVATE_WINDOWLESS));
  auto* inPlace = Ask<IOleInPlaceObjectWindowless>(quick, IID_IOleInPlaceObjectWindowless);
  // A non-null start value shows that GetWindow writes null when it fails.
  HWND window = reinterpret_cast<HWND>(1);
  EXPECT_EQ(inPlace->GetWindow(&window), E_FAIL);
  EXPECT_EQ(window, nullptr);

  // Drawn without bounds: at the site's rectangle.
  BITMAPINFO info{};
  // A 120 by 70 bitmap of 32-bit pixels; the negative height makes rows run top-down.
  info.bmiHeader = {sizeof info.bmiHeader, 120, -70, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // A white background, so pixels outside the site's rectangle can be told apart from the black
  // border.
  PatBlt(dc, 0, 0, 120, 70, WHITENESS);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  auto* view = Ask<IViewObject>(quick, IID_IViewObject);
  EXPECT_EQ(
      view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, nullptr, nullptr, nullptr, 0),
      S_OK);
  // Below the name (whose text box is wider than this rectangle).
  EXPECT_EQ(GetPixel(dc, 5, 45) & 0xFFFFFF, 0u);  // left border at x = 5
  // x = 2 lies left of the rectangle that starts at x = 5, so it stays white.
  EXPECT_EQ(GetPixel(dc, 2, 45) & 0xFFFFFF, 0xFFFFFFu);
  // The site's rectangle ends at y = 55, exclusive, so its bottom border is drawn on row 54.
  EXPECT_EQ(GetPixel(dc, 50, 54) & 0xFFFFFF, 0u);  // bottom border at y = 54
  // y = 60 is below the rectangle and stays white.
  EXPECT_EQ(GetPixel(dc, 50, 60) & 0xFFFFFF, 0xFFFFFFu);
  view->Release();
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);

  // The picture as a metafile, the size of the extent.
  auto* data = Ask<IDataObject>(quick, IID_IDataObject);
  // Asks for the picture as a metafile in global memory, the only format the control offers here.
  FORMATETC format{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&format, &medium), S_OK);
  auto* picture = static_cast<METAFILEPICT*>(GlobalLock(medium.hMetaFilePict));
  ASSERT_NE(picture, nullptr);
  SIZEL extent{};
  // The metafile's size must equal the control's current extent.
  object->GetExtent(DVASPECT_CONTENT, &extent);
  EXPECT_EQ(picture->xExt, extent.cx);
  EXPECT_EQ(picture->yExt, extent.cy);
  EXPECT_NE(picture->hMF, nullptr);
  GlobalUnlock(medium.hMetaFilePict);
  // Frees both the metafile and its global handle.
  ReleaseStgMedium(&medium);
  format.cfFormat = CF_TEXT;
  format.tymed = TYMED_HGLOBAL;
  // Text is not offered, so the request is refused with DV_E_FORMATETC.
  EXPECT_EQ(data->GetData(&format, &medium), DV_E_FORMATETC);
  data->Release();

  // Deactivation must reach the site through OnInPlaceDeactivateEx exactly once.
  EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
  EXPECT_EQ(site.deactivations, 1);
  inPlace->Release();
  // Closing and clearing the client site drop the control's references to the site and the sink,
  // so after the last Release the site is back to its own starting count of 1.
  object->Close(OLECLOSE_NOSAVE);
  object->SetClientSite(nullptr);
  object->Release();
  quick->Release();
  EXPECT_EQ(site.refs(), 1u);  // site and sink let go at the end
}

TEST_F(ScriptingControlTest, SafetyFollowsTheHostPage) {
  struct Case {
    const wchar_t* address;  // null: no client site
    bool safe;
  };
  // Only a file URL on the local drive counts as safe; an http page, a file URL on a network share
  // and a control without any site do not.
  const Case cases[] = {
      {nullptr, false},
      {L"file:///C:/pages/search.html", true},
      {L"http://example.com/search.html", false},
      {L"file://server/share/search.html", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address != nullptr ? c.address : L"(no site)");
    auto* object = New<IOleObject>(IID_IOleObject);
    FakeSite site(c.address);
    if (c.address != nullptr) {
      ASSERT_EQ(object->SetClientSite(&site), S_OK);
    }
    auto* safety = Ask<IObjectSafety>(object, IID_IObjectSafety);
    // Starting at 99 shows that on refusal both outputs are written as 0.
    DWORD supported = 99;
    DWORD enabled = 99;
    const HRESULT got = safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
    if (c.safe) {
      EXPECT_EQ(got, S_OK);
      // 3 is INTERFACESAFE_FOR_UNTRUSTED_CALLER (1) plus INTERFACESAFE_FOR_UNTRUSTED_DATA (2).
      EXPECT_EQ(supported, 3u);
      EXPECT_EQ(enabled, 3u);
      EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), S_OK);
      EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistStreamInit, 2, 2), S_OK);
      // Bit 4 lies outside the supported mask of 3, so the request fails even on a safe page.
      EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4), E_FAIL);
    } else {
      EXPECT_EQ(got, E_FAIL);
      EXPECT_EQ(supported, 0u);
      EXPECT_EQ(enabled, 0u);
      EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 1, 1), E_FAIL);
      EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistStreamInit, 2, 2), E_FAIL);
    }
    safety->Release();
    // The site is detached before the control is released, so site.refs() can show afterwards that
    // no reference remains with the control.
    object->SetClientSite(nullptr);
    object->Release();
    EXPECT_EQ(site.refs(), 1u);  // the control let go of the site
  }
}

// With the Engine class gone from the registry the control is still made,
// and its search calls leave the caller's out values as they were.
TEST_F(ScriptingControlTest, WithoutEngineClass) {
  // The library is registered first so that the Engine key exists and can be deleted.
  ASSERT_EQ(lib().registerServer(), S_OK);
  ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, kEngineKey), ERROR_SUCCESS);
  auto* control = New<IScripting>(IID_IScripting);
  ASSERT_NE(control, nullptr);
  // Distinctive start values, including fake string pointers, show that each call succeeds yet
  // writes nothing to its outputs.
  LONG hits = 12345;
  VARIANT_BOOL found = 77;
  LONG status = 54321;
  BSTR page = reinterpret_cast<BSTR>(1);
  BSTR word = reinterpret_cast<BSTR>(2);
  BSTR words = SysAllocString(L"lighthouse");
  EXPECT_EQ(control->InitSearch(words, &found), S_OK);
  EXPECT_EQ(control->InitSearchEx(words, nullptr, 0, 1, 0, 0, &status), S_OK);
  EXPECT_EQ(control->ExecuteSearch(&hits), S_OK);
  EXPECT_EQ(control->CreateHTMLString(1, &page), S_OK);
  EXPECT_EQ(control->GetWrongSearchWord(&word), S_OK);
  EXPECT_EQ(found, 77);
  EXPECT_EQ(status, 54321);
  EXPECT_EQ(hits, 12345);
  EXPECT_EQ(page, reinterpret_cast<BSTR>(1));
  EXPECT_EQ(word, reinterpret_cast<BSTR>(2));
  SysFreeString(words);
  control->Release();
  // Removes what registration left, the Engine key having already been deleted.
  EXPECT_EQ(lib().unregisterServer(), S_OK);
}

// Each child's text is appended followed by '|', so a search for "|text|" matches a whole child
// text that is not the first one.
BOOL CALLBACK AddChildText(HWND child, LPARAM param) {
  char text[512] = {};
  // Text longer than 511 characters is cut off; the buffer always stays null-terminated.
  GetWindowTextA(child, text, sizeof text);
  *reinterpret_cast<std::string*>(param) += std::string(text) + "|";
  return TRUE;
}

// The texts of `window`'s child windows, joined by '|'.
std::string ChildTexts(HWND window) {
  std::string texts;
  EnumChildWindows(window, AddChildText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// The title fragment to look for and the window found, null until a match.
struct WindowSearch {
  const std::wstring* part;
  HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<WindowSearch*>(param);
  wchar_t title[512] = {};
  GetWindowTextW(window, title, 512);
  // Returning FALSE stops the enumeration at the first visible match.
  if (IsWindowVisible(window) && std::wstring(title).find(*s->part) != std::wstring::npos) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

// The first visible top-level window whose title contains `part`, looking
// `tries` times 100 ms apart (the default only bounds a hang: the windows
// looked for stay until the test closes them).
HWND WaitForWindow(const std::wstring& part, int tries = 600) {
  // With the default of 600 tries spaced 100 ms apart, the wait lasts at most about one minute.
  for (int i = 0; i < tries; ++i) {
    WindowSearch search{&part, nullptr};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(100);
  }
  return nullptr;
}

TEST_F(ScriptingControlTest, EditDocumentOfMissingFileShowsMessage) {
  auto* control = New<IScripting>(IID_IScripting);
  std::string seen;
  // EditDocument does not return while its message box is open, so a second thread finds the box
  // by its title, records its child texts and presses OK through WM_COMMAND with IDOK.
  std::thread watcher([&] {
    HWND box = WaitForWindow(L"Error during open");
    // If the box never appears the thread just ends, `seen` stays empty and the final check fails.
    if (box == nullptr) return;
    seen = ChildTexts(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  wchar_t folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  BSTR path = SysAllocString((std::wstring(folder) + L"quorvan-missing-document.txt").c_str());
  EXPECT_EQ(control->EditDocument(path), S_OK);  // returns once the box is closed
  // Joined only after EditDocument returns, since the thread closes the box that ends that call.
  watcher.join();
  SysFreeString(path);
  EXPECT_NE(seen.find("|The specified file was not found.|"), std::string::npos) << seen;
  control->Release();
}

TEST_F(ScriptingControlTest, EditDocumentOpensTextFile) {
  wchar_t folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring file = std::wstring(folder) + L"quorvan-edit-test.txt";
  // CREATE_ALWAYS leaves an empty file, replacing any earlier one of the same name.
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The control is handed the path with forward slashes instead of backslashes.
  std::wstring slashed = file;
  for (wchar_t& c : slashed) {
    if (c == L'\\') c = L'/';
  }
  // Text files open with the system's text editor (a fresh prefix may lack
  // the extension's link to its file type: made for the test when missing).
  HKEY extension = nullptr;
  DWORD created = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L".txt", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &extension, &created),
            ERROR_SUCCESS);
  // Only a key created here gets the file type and is deleted afterwards, so an association that
  // already existed is left as it was.
  if (created == REG_CREATED_NEW_KEY) {
    const wchar_t type[] = L"txtfile";
    // The size includes the terminating null, as REG_SZ data expects.
    RegSetValueExW(extension, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(type), sizeof type);
  }
  RegCloseKey(extension);
  // Either the program's window (the file in its title) or an error box,
  // which would keep EditDocument from returning: closed and reported.
  std::string error;
  HWND window = nullptr;
  std::thread watcher([&] {
    // Each round looks once for each title, and WaitForWindow sleeps 100 ms after each miss, so
    // 300 rounds take about 60 seconds.
    for (int i = 0; i < 300; ++i) {  // a minute at the most
      // The error box is checked first, since an open box keeps EditDocument from returning and
      // would block the join below.
      if (HWND box = WaitForWindow(L"Error during open", 1)) {
        error = ChildTexts(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
      if ((window = WaitForWindow(L"quorvan-edit-test", 1)) != nullptr) return;
    }
  });
  auto* control = New<IScripting>(IID_IScripting);
  BSTR path = SysAllocString(slashed.c_str());
  EXPECT_EQ(control->EditDocument(path), S_OK);
  SysFreeString(path);
  // Joined after EditDocument returns; the thread ends once either window is found or the time
  // runs out.
  watcher.join();
  if (created == REG_CREATED_NEW_KEY) RegDeleteTreeW(HKEY_CLASSES_ROOT, L".txt");
  EXPECT_EQ(error, "") << "the document was not opened";
  ASSERT_NE(window, nullptr) << "no program opened the document";
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // The window belongs to another process, so the document was opened by a launched program and
  // not by the test's own process.
  EXPECT_NE(process, GetCurrentProcessId());
  HANDLE program = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process);
  ASSERT_NE(program, nullptr);
  // The program is ended and waited for, up to 10 seconds, so it has exited before the file is
  // deleted.
  TerminateProcess(program, 0);
  WaitForSingleObject(program, 10000);
  CloseHandle(program);
  control->Release();
  DeleteFileW(file.c_str());
}

}  // namespace
}  // namespace quorvan::test
