// A stand-in spreadsheet application for the Windows tests: an in-process
// automation server registered as "Excel.Application" that serves the
// workbook kit's application (filters/WorkbookAutomation.h) through
// IDispatch, so that the spreadsheet filter's Windows path runs end to end:
// ProgID lookup, CoCreateInstance, OleRun, and every call by DISPID across
// real VARIANTs (converted by the seam's own conversions).
//
// Each call of interest is appended to the journal file named by the
// environment variable QUORVAN_WORKBOOK_JOURNAL, when it is set, one line
// each: "start" when an application is created, "open <path>" for
// Workbooks.Open, "close" for Workbook.Close and "quit" for Application.Quit.
// The tests read it to see how the filter drove the application.
//
// DllRegisterServer writes the class and the ProgID under HKEY_CLASSES_ROOT
// (Wine looks classes up only there, not under the user's classes);
// DllUnregisterServer removes them. Objects live in the apartment that made
// them (ThreadingModel Apartment).

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "filters/WorkbookAutomation.h"
#include "platform/win32/AutomationVariant.h"

namespace {

using quorvan::platform::AutoObject;
using quorvan::platform::AutoValue;
using quorvan::platform::InvokeKind;
namespace id = quorvan::excel_dispid;

// {833B8FBF-802F-458A-A039-9A527A920D13}
constexpr CLSID kClsid = {
    0x833b8fbf, 0x802f, 0x458a, {0xa0, 0x39, 0x9a, 0x52, 0x7a, 0x92, 0x0d, 0x13}};
constexpr wchar_t kClsidText[] = L"{833B8FBF-802F-458A-A039-9A527A920D13}";
constexpr wchar_t kProgId[] = L"Excel.Application";

HINSTANCE g_instance = nullptr;
volatile LONG g_objects = 0;  // live objects and server locks, for DllCanUnloadNow

void Journal(const std::string& line) {
  char path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("QUORVAN_WORKBOOK_JOURNAL", path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  if (std::FILE* file = std::fopen(path, "ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

std::string Ascii(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// One served object: IDispatch over an object of the seam. Calls go by
// DISPID only (no type information, no names), positional arguments only.
class ServedObject final : public IDispatch {
 public:
  explicit ServedObject(std::shared_ptr<AutoObject> object) : object_(std::move(object)) {
    InterlockedIncrement(&g_objects);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (params == nullptr) return E_INVALIDARG;
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (argError != nullptr) *argError = 0;
    if (result != nullptr) VariantInit(result);
    try {
      // DISPPARAMS hold the arguments last first.
      std::vector<AutoValue> args;
      for (UINT i = params->cArgs; i-- > 0;) {
        VARIANT plain;
        VariantInit(&plain);
        const HRESULT copied = VariantCopyInd(&plain, &params->rgvarg[i]);
        if (FAILED(copied)) return copied;
        args.push_back(quorvan::platform::FromVariant(plain));
        VariantClear(&plain);
      }
      AutoValue value;
      std::int32_t status = quorvan::platform::kAutoMemberNotFound;
      // Script hosts ask for "method or property": try the method first.
      if (flags & DISPATCH_METHOD)
        status = object_->Invoke(dispid, InvokeKind::Method, args, value);
      if (status == quorvan::platform::kAutoMemberNotFound && (flags & DISPATCH_PROPERTYGET))
        status = object_->Invoke(dispid, InvokeKind::PropertyGet, args, value);
      if (status == quorvan::platform::kAutoOk && (flags & DISPATCH_METHOD))
        JournalCall(dispid, args);
      if (status != quorvan::platform::kAutoOk) {
        if (status == quorvan::platform::kAutoException && exception != nullptr) {
          *exception = EXCEPINFO{};
          exception->scode = E_FAIL;
        }
        return static_cast<HRESULT>(status);
      }
      if (result == nullptr) return S_OK;
      if (value.type == AutoValue::Type::Object) {
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = new ServedObject(std::move(value.object));
        return S_OK;
      }
      return quorvan::platform::ToVariant(value, *result) ? S_OK : E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  ~ServedObject() { InterlockedDecrement(&g_objects); }

  static void JournalCall(DISPID dispid, const std::vector<AutoValue>& args) {
    if (dispid == id::kOpen && !args.empty()) Journal("open " + Ascii(args[0].string));
    if (dispid == id::kClose) Journal("close");
    if (dispid == id::kQuit) Journal("quit");
  }

  std::shared_ptr<AutoObject> object_;
  LONG refs_ = 1;
};

class ApplicationFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // A static object: the module's lifetime.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    try {
      auto* application = new ServedObject(quorvan::MakeWorkbookApplication());
      const HRESULT hr = application->QueryInterface(iid, out);
      application->Release();
      if (SUCCEEDED(hr)) Journal("start");
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      InterlockedIncrement(&g_objects);
    } else {
      InterlockedDecrement(&g_objects);
    }
    return S_OK;
  }
};

ApplicationFactory g_factory;

// Sets the default value (or `name`) of key `path` under HKEY_CLASSES_ROOT.
LSTATUS SetClassesValue(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                   nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, kClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return InterlockedCompareExchange(&g_objects, 0, 0) == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  wchar_t module[MAX_PATH];
  const DWORD n = GetModuleFileNameW(g_instance, module, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  const std::wstring classKey = std::wstring(L"CLSID\\") + kClsidText;
  const struct {
    std::wstring key;
    const wchar_t* name;
    std::wstring value;
  } values[] = {
      {std::wstring(kProgId) + L"\\CLSID", nullptr, kClsidText},
      {classKey + L"\\ProgID", nullptr, kProgId},
      {classKey + L"\\InprocServer32", nullptr, module},
      {classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
  };
  for (const auto& v : values) {
    const LSTATUS status = SetClassesValue(v.key, v.name, v.value);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  }
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  for (const std::wstring& key : {std::wstring(kProgId), std::wstring(L"CLSID\\") + kClsidText}) {
    const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
      return HRESULT_FROM_WIN32(status);
  }
  return S_OK;
}
