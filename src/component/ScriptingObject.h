#pragma once
// The Scripting control: everything a search page's script needs through
// IScripting. The search calls go to an Engine object the control creates
// for itself through the component system (none when that fails: the search
// calls then do nothing); settings keys are read, written and enumerated
// through ProfileKeys; EditDocument opens a found document with the shell.
// Every IScripting method returns S_OK (E_OUTOFMEMORY only when a string
// cannot be converted); failures show in the out values or, for
// EditDocument, in a message box.
//
// Around that sit the OLE control interfaces a container expects, each in
// its own part under control/, all sharing one ControlState; the
// connection point container has one point, for IPropertyNotifySink.
//
// The object can be aggregated: every interface delegates IUnknown to the
// outer object, which holds the inner, non-delegating IUnknown. That
// identity, IDispatch, ISupportErrorInfo and the module count are
// AggregatableDispatch's.
//
// Thread notes: apartment-threaded; the reference count is plain. Each live
// object holds one module count.

#include <windows.h>
#include <ocidl.h>

#include "component/AggregatableDispatch.h"
#include "component/ConnectionPoint.h"
#include "component/ProfileKeys.h"
#include "component/control/ControlState.h"
#include "component/control/InPlaceObject.h"
#include "component/control/ObjectSafety.h"
#include "component/control/OleObject.h"
#include "component/control/Persistence.h"
#include "component/control/SmallParts.h"
#include "component/control/ViewObject.h"
#include "component/quorvan.h"

namespace quorvan::component {

class ScriptingObject final
    : public AggregatableDispatch<ScriptingObject, IScripting, IID_IScripting,
                                  IConnectionPointContainer> {
 public:
  // The class object's CreateInstance: `outer` non-null aggregates (then
  // `iid` must be IID_IUnknown).
  static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

  // IScripting.
  HRESULT STDMETHODCALLTYPE InitSearch(BSTR szWords, VARIANT_BOOL* fAllWordsFound) override;
  HRESULT STDMETHODCALLTYPE ExecuteSearch(LONG* plResultSize) override;
  HRESULT STDMETHODCALLTYPE index() override;
  HRESULT STDMETHODCALLTYPE GetWrongSearchWord(BSTR* szWords) override;
  HRESULT STDMETHODCALLTYPE InitSearchEx(BSTR szWords, BSTR szWhere, LONG lDistance,
                                         LONG bMaxDistance, INT nOp, INT nDays,
                                         LONG* nStatus) override;
  HRESULT STDMETHODCALLTYPE CreateHTMLString(INT nPageNo, BSTR* pszOutput) override;
  HRESULT STDMETHODCALLTYPE GetProfileKey(BSTR szSection, BSTR szKey, BSTR* szValue) override;
  HRESULT STDMETHODCALLTYPE SetProfileKey(BSTR szSection, BSTR szKey, BSTR szValue) override;
  HRESULT STDMETHODCALLTYPE GetFirstProfileKey(BSTR szSection, BSTR* szKey) override;
  HRESULT STDMETHODCALLTYPE GetNextProfileKey(BSTR* szKey) override;
  HRESULT STDMETHODCALLTYPE EditDocument(BSTR szDocument) override;

  // IConnectionPointContainer.
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

 private:
  friend AggregatableDispatch;

  ScriptingObject(IUnknown* outer, std::string settingsPath);
  ~ScriptingObject() override;
  // The interface of this object named `iid`, or null.
  IUnknown* Find(REFIID iid);

  IEngine* engine_ = nullptr;
  ProfileKeys keys_;
  ConnectionPoint propertyNotify_;
  control::ControlState state_;
  control::OleObject oleObject_;
  control::InPlaceObject inPlace_;
  control::ViewObject view_;
  control::Persistence persistence_;
  control::QuickActivation quickActivate_;
  control::DataObject data_;
  control::ClassInfo classInfo_;
  control::ObjectSafety safety_;
};

}  // namespace quorvan::component
