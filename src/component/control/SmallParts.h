#pragma once
// The Scripting control's smaller interfaces:
//   - IQuickActivate: the container hands over its client site, the view's
//     advise sink and its property-notify sink in one call; the control has
//     no events, so the event sink is not connected;
//   - IDataObject: the picture as a metafile (CF_METAFILEPICT), the format
//     containers cache for a design view; data advise sinks are kept;
//   - IProvideClassInfo2: the class's type information and its default
//     source interface _IScriptingEvents;
//   - ISpecifyPropertyPages: no pages (the extent is the only property).

#include "component/ConnectionPoint.h"
#include "component/control/Part.h"

namespace quorvan::component::control {

class QuickActivation final : public Part<IQuickActivate> {
 public:
  // `state` and `propertyNotify` (members of the control that owns this part) must outlive it.
  QuickActivation(ControlState& state, ConnectionPoint& propertyNotify)
      : Part(state), propertyNotify_(propertyNotify) {}

  HRESULT STDMETHODCALLTYPE QuickActivate(QACONTAINER* container, QACONTROL* control) override;
  HRESULT STDMETHODCALLTYPE SetContentExtent(LPSIZEL size) override;
  HRESULT STDMETHODCALLTYPE GetContentExtent(LPSIZEL size) override;

 private:
  ConnectionPoint& propertyNotify_;
};

class DataObject final : public Part<IDataObject> {
 public:
  using Part::Part;

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                    DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override;
};

class ClassInfo final : public Part<IProvideClassInfo2, ISpecifyPropertyPages> {
 public:
  // `state`, `clsid` and `defaultSource` (static identifiers) must outlive the part.
  ClassInfo(ControlState& state, const CLSID& clsid, const IID& defaultSource)
      : Part(state), clsid_(clsid), defaultSource_(defaultSource) {}

  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

 private:
  const CLSID& clsid_;
  const IID& defaultSource_;
};

}  // namespace quorvan::component::control
