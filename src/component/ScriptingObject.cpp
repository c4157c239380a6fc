/*
 * Implements the Scripting control's COM object. Its search calls are forwarded to an in-process
 * engine object, its profile calls go through ProfileKeys on the settings file, and EditDocument
 * hands a path to the shell. Create builds the object, attaches an engine when one can be created,
 * and passes the object to Hand with the requested interface. The OLE control interfaces come from
 * member helpers that share state_; Find maps each interface ID to this object or to one of those
 * helpers.
 */
#include "component/ScriptingObject.h"

#include <shellapi.h>

#include <new>

#include "component/ComGuard.h"
#include "component/ComText.h"
#include "component/DocumentPath.h"
#include "settings/SettingsFile.h"

namespace quorvan::component {
namespace {

// An argument as text: a missing string counts as empty.
HRESULT TextOf(BSTR text, std::string* out) {
  AnsiArgument argument;
  const HRESULT hr = argument.Convert(text);
  // A failed conversion is returned, so the script call fails instead of running with partial
  // text.
  if (FAILED(hr)) return hr;
  *out = argument.get() != nullptr ? argument.get() : "";
  return S_OK;
}

// Hands `text` to the caller's out place, when there is one.
HRESULT Return(const std::string& text, BSTR* out) {
  // A null out pointer counts as success and drops the text. The ProfileKeys call has still run,
  // so Next still advances.
  if (out == nullptr) return S_OK;
  return AnsiToBstr(text.data(), text.size(), out);
}

// Opens `path` with the shell: the verb "edit", else "open" when the file's
// type has no edit verb; a failure is told in a message box.
void OpenDocument(const std::string& path) {
  // r follows ShellExecute's convention: above 32 is success. 2 and 3 are the shell's
  // file-not-found and path-not-found codes, set here so these cases are reported through the same
  // OpenErrorText.
  std::intptr_t r;
  if (path.empty() || path.size() > kMaxDocumentPath) {
    // No document to hand to the shell: an empty path would open the
    // current folder, a longer one does not fit the system's path buffer.
    r = path.empty() ? 2 : 3;
  } else {
    r = reinterpret_cast<std::intptr_t>(
        ShellExecuteA(GetActiveWindow(), "edit", path.c_str(), nullptr, ".", SW_SHOWNORMAL));
    // SE_ERR_NOASSOC means the file type has no "edit" verb, so "open" is tried instead.
    if (r == SE_ERR_NOASSOC) {
      r = reinterpret_cast<std::intptr_t>(
          ShellExecuteA(GetActiveWindow(), "open", path.c_str(), nullptr, ".", SW_SHOWNORMAL));
    }
  }
  if (r > 32) return;
  MessageBoxA(GetActiveWindow(), OpenErrorText(r), kOpenErrorCaption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

HRESULT ScriptingObject::Create(IUnknown* outer, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // An aggregating outer may ask only for IUnknown, as COM aggregation requires.
  if (outer != nullptr && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  ScriptingObject* object = nullptr;
  try {
    object = new ScriptingObject(outer, SettingsFile::GetSettingsPath());
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // The control's own engine, opened for searching; without one the search
  // calls do nothing. A failed init leaves an engine whose searches fail.
  IEngine* engine = nullptr;
  // The object owns this engine reference and releases it in the destructor. If creation fails,
  // engine_ stays null and the search calls do nothing.
  if (SUCCEEDED(CoCreateInstance(CLSID_Engine, nullptr,
                                 CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IEngine,
                                 reinterpret_cast<void**>(&engine))) &&
      engine != nullptr) {
    // The result of init is ignored.
    engine->init(VARIANT_TRUE);
    object->engine_ = engine;
  }
  return Hand(object, iid, out);
}

// Members initialize in declaration order, so propertyNotify_ and state_ must be declared before
// the helpers they are passed to.
ScriptingObject::ScriptingObject(IUnknown* outer, std::string settingsPath)
    : AggregatableDispatch(outer),
      keys_(std::move(settingsPath)),
      propertyNotify_(this, IID_IPropertyNotifySink),
      state_(this->outer()),
      oleObject_(state_, CLSID_Scripting),
      inPlace_(state_),
      view_(state_),
      persistence_(state_, CLSID_Scripting),
      quickActivate_(state_, propertyNotify_),
      data_(state_),
      classInfo_(state_, CLSID_Scripting, DIID__IScriptingEvents),
      safety_(state_) {}

ScriptingObject::~ScriptingObject() {
  // Sinks are disconnected before the engine reference is dropped.
  propertyNotify_.DisconnectAll();
  if (engine_ != nullptr) engine_->Release();
}

IUnknown* ScriptingObject::Find(REFIID iid) {
  struct Entry {
    const IID* iid;
    IUnknown* object;
  };
  // Several IDs share one pointer: IDispatch is answered through IScripting, and base interfaces
  // such as IOleWindow, IViewObject and IPersist through one chosen derived interface. That cast
  // picks a single vtable where a helper derives from the base more than once.
  const Entry table[] = {
      {&IID_IScripting, static_cast<IScripting*>(this)},
      {&IID_IDispatch, static_cast<IScripting*>(this)},
      {&IID_ISupportErrorInfo, static_cast<ISupportErrorInfo*>(this)},
      {&IID_IConnectionPointContainer, static_cast<IConnectionPointContainer*>(this)},
      {&IID_IOleObject, static_cast<IOleObject*>(&oleObject_)},
      {&IID_IOleControl, static_cast<IOleControl*>(&oleObject_)},
      {&IID_IOleInPlaceObjectWindowless, static_cast<IOleInPlaceObjectWindowless*>(&inPlace_)},
      {&IID_IOleInPlaceObject, static_cast<IOleInPlaceObjectWindowless*>(&inPlace_)},
      {&IID_IOleWindow, static_cast<IOleInPlaceObjectWindowless*>(&inPlace_)},
      {&IID_IOleInPlaceActiveObject, static_cast<IOleInPlaceActiveObject*>(&inPlace_)},
      {&IID_IViewObjectEx, static_cast<IViewObjectEx*>(&view_)},
      {&IID_IViewObject2, static_cast<IViewObjectEx*>(&view_)},
      {&IID_IViewObject, static_cast<IViewObjectEx*>(&view_)},
      {&IID_IPersistStreamInit, static_cast<IPersistStreamInit*>(&persistence_)},
      {&IID_IPersistStorage, static_cast<IPersistStorage*>(&persistence_)},
      {&IID_IPersist, static_cast<IPersistStreamInit*>(&persistence_)},
      {&IID_IQuickActivate, static_cast<IQuickActivate*>(&quickActivate_)},
      {&IID_IDataObject, static_cast<IDataObject*>(&data_)},
      {&IID_IProvideClassInfo2, static_cast<IProvideClassInfo2*>(&classInfo_)},
      {&IID_IProvideClassInfo, static_cast<IProvideClassInfo2*>(&classInfo_)},
      {&IID_ISpecifyPropertyPages, static_cast<ISpecifyPropertyPages*>(&classInfo_)},
      {&IID_IObjectSafety, static_cast<IObjectSafety*>(&safety_)},
  };
  for (const Entry& e : table) {
    if (IsEqualIID(iid, *e.iid)) return e.object;
  }
  // nullptr means the interface is unsupported. No AddRef is done here.
  return nullptr;
}

// The forwarded calls report nothing: the engine's out values tell the page.
HRESULT ScriptingObject::InitSearch(BSTR szWords, VARIANT_BOOL* fAllWordsFound) {
  if (engine_ != nullptr) engine_->InitSearch(szWords, fAllWordsFound);
  return S_OK;
}

HRESULT ScriptingObject::ExecuteSearch(LONG* plResultSize) {
  // The engine's HRESULT is dropped. Without an engine, out parameters are left untouched.
  if (engine_ != nullptr) engine_->ExecuteSearch(plResultSize);
  return S_OK;
}

HRESULT ScriptingObject::index() {
  if (engine_ != nullptr) engine_->index();
  return S_OK;
}

HRESULT ScriptingObject::GetWrongSearchWord(BSTR* szWords) {
  if (engine_ != nullptr) engine_->GetWrongSearchWord(szWords);
  return S_OK;
}

HRESULT ScriptingObject::InitSearchEx(BSTR szWords, BSTR szWhere, LONG lDistance, LONG bMaxDistance,
                                      INT nOp, INT nDays, LONG* nStatus) {
  if (engine_ != nullptr) {
    engine_->InitSearchEx(szWords, szWhere, lDistance, bMaxDistance, nOp, nDays, nStatus);
  }
  return S_OK;
}

HRESULT ScriptingObject::CreateHTMLString(INT nPageNo, BSTR* pszOutput) {
  if (engine_ == nullptr) return S_OK;
  BSTR page = nullptr;
  // The engine's page is freed here unless it goes to the caller. SysFreeString ignores null, so
  // the handed-over case needs no separate branch.
  if (SUCCEEDED(engine_->CreateHTMLString(nPageNo, &page)) && pszOutput != nullptr) {
    *pszOutput = page;  // the page itself: the caller frees it
    page = nullptr;
  }
  SysFreeString(page);
  return S_OK;
}

HRESULT ScriptingObject::GetProfileKey(BSTR szSection, BSTR szKey,
                                       BSTR* szValue){QUORVAN_COM_GUARD({
  std::string section;
  std::string key;
  HRESULT hr = TextOf(szSection, &section);
  if (SUCCEEDED(hr)) hr = TextOf(szKey, &key);
  if (FAILED(hr)) return hr;
  return Return(keys_.Get(section, key), szValue);
})}

HRESULT ScriptingObject::SetProfileKey(BSTR szSection, BSTR szKey, BSTR szValue){QUORVAN_COM_GUARD({
  std::string section;
  std::string key;
  std::string value;
  HRESULT hr = TextOf(szSection, &section);
  if (SUCCEEDED(hr)) hr = TextOf(szKey, &key);
  if (SUCCEEDED(hr)) hr = TextOf(szValue, &value);
  if (FAILED(hr)) return hr;
  keys_.Set(section, key, value);
  return S_OK;
})}

HRESULT ScriptingObject::GetFirstProfileKey(BSTR szSection, BSTR* szKey){QUORVAN_COM_GUARD({
  std::string section;
  const HRESULT hr = TextOf(szSection, &section);
  if (FAILED(hr)) return hr;
  return Return(keys_.First(section), szKey);
})}

HRESULT ScriptingObject::GetNextProfileKey(BSTR* szKey) {
  QUORVAN_COM_GUARD(return Return(keys_.Next(), szKey);)
}

HRESULT ScriptingObject::EditDocument(BSTR szDocument){QUORVAN_COM_GUARD({
  std::string path;
  const HRESULT hr = TextOf(szDocument, &path);
  if (FAILED(hr)) return hr;
  OpenDocument(BackslashPath(path));
  return S_OK;
})}

HRESULT ScriptingObject::EnumConnectionPoints(IEnumConnectionPoints** out) {
  // propertyNotify_ is the only connection point offered, hence the count of 1.
  ConnectionPoint* points[] = {&propertyNotify_};
  return EnumPoints(points, 1, out);
}

HRESULT ScriptingObject::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  ConnectionPoint* points[] = {&propertyNotify_};
  return FindPoint(points, 1, iid, out);
}

}  // namespace quorvan::component
