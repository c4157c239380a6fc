#pragma once
// The identity of an aggregatable component object with a dual interface,
// shared by the component's classes: the non-delegating IUnknown (the
// object's reference count and its table of interfaces), the delegating
// IUnknown that every interface of the object shares, IDispatch served from
// the type library for the dual interface `Dual` (identified by `kDualIid`),
// ISupportErrorInfo naming `Dual` (no error objects are ever set), and the
// module count each live object holds.
//
// `Derived` derives from this class, befriends it and provides
//   IUnknown* Find(REFIID iid);  // the interface named `iid`, or null
// for every interface but IUnknown, which is answered here. `Others` are
// further interfaces of the object whose IUnknown is the delegating one.
//
// Without an outer object the object is its own outer object. The first
// reference is taken by Hand, which the class object's CreateInstance calls
// with the new object; the last release of the inner IUnknown deletes it.
//
// Thread notes: apartment-threaded; the reference count is plain.

#include <windows.h>
#include <oaidl.h>

#include "component/Module.h"
#include "component/TypeLibrary.h"

namespace quorvan::component {

template <class Derived, class Dual, const IID& kDualIid, class... Others>
class AggregatableDispatch : public Dual, public ISupportErrorInfo, public Others... {
 public:
  // IUnknown (delegating).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return outer_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }

  // IDispatch.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return DispatchHelper::GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    return DispatchHelper::GetTypeInfo(kDualIid, index, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    return DispatchHelper::GetIDsOfNames(kDualIid, riid, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
    return DispatchHelper::Invoke(kDualIid, static_cast<Dual*>(this), id, riid, flags, params,
                                  result, exception, argError);
  }

  // ISupportErrorInfo.
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
    return IsEqualIID(iid, kDualIid) ? S_OK : S_FALSE;
  }

 protected:
  // `outer` non-null: aggregated by it; the outer object holds this one and outlives it.
  explicit AggregatableDispatch(IUnknown* outer) : outer_(outer != nullptr ? outer : &inner_) {}
  virtual ~AggregatableDispatch() = default;
  AggregatableDispatch(const AggregatableDispatch&) = delete;
  AggregatableDispatch& operator=(const AggregatableDispatch&) = delete;

  // Hands interface `iid` of the new `object` to the caller of
  // CreateInstance; holds the object while asking, so a refused interface
  // destroys it.
  static HRESULT Hand(AggregatableDispatch* object, REFIID iid, void** out) {
    object->inner_.AddRef();
    const HRESULT hr = object->inner_.QueryInterface(iid, out);
    object->inner_.Release();
    return hr;
  }
  // The object's controlling IUnknown: the outer object, or the inner one.
  IUnknown* outer() const { return outer_; }

 private:
  IUnknown* FindOf(REFIID iid) { return static_cast<Derived*>(this)->Find(iid); }

  // The non-delegating IUnknown: the object's identity and reference count.
  class Inner final : public IUnknown {
   public:
    // `self` is the object this is a member of.
    explicit Inner(AggregatableDispatch* self) : self_(self) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      if (out == nullptr) return E_POINTER;
      IUnknown* found = IsEqualIID(iid, IID_IUnknown) ? this : self_->FindOf(iid);
      *out = found;
      if (found == nullptr) return E_NOINTERFACE;
      found->AddRef();
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++self_->refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
      const ULONG left = --self_->refs_;
      if (left == 0) {
        self_->refs_ = 1;  // guards against a release re-entering during destruction
        delete self_;
      }
      return left;
    }

   private:
    AggregatableDispatch* self_;
  };

  // First member, so it is released last: no code of the library runs after
  // the count that lets it be unloaded has dropped.
  ModuleCount moduleCount_;
  Inner inner_{this};
  IUnknown* outer_;
  ULONG refs_ = 0;
};

}  // namespace quorvan::component
