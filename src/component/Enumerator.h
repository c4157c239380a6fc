#pragma once
// A snapshot enumerator for the component's IEnum* interfaces (connections,
// connection points). It owns one reference to every item it holds and hands
// out items with a new reference each; Clone copies the snapshot and the
// position. Each live enumerator holds a module count, so the library is not
// unloaded under it.

#include <windows.h>
#include <ocidl.h>

#include <new>
#include <vector>

#include "component/Module.h"

namespace quorvan::component {

inline IUnknown* UnknownOf(const CONNECTDATA& item) { return item.pUnk; }
inline IUnknown* UnknownOf(IConnectionPoint* item) { return item; }

template <class Interface, class Item>
class Enumerator final : public Interface {
 public:
  // Takes a new reference to each of `items`.
  static HRESULT Create(const IID& iid, const std::vector<Item>& items, std::size_t position,
                        Interface** out) {
    *out = nullptr;
    auto* e = new (std::nothrow) Enumerator(iid);
    if (e == nullptr) return E_OUTOFMEMORY;
    try {
      e->items_ = items;
    } catch (...) {
      delete e;
      return E_OUTOFMEMORY;
    }
    for (Item& item : e->items_) UnknownOf(item)->AddRef();
    e->position_ = position;
    *out = e;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *out = static_cast<Interface*>(this);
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

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override {
    if (out == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    ULONG n = 0;
    while (n < count && position_ < items_.size()) {
      out[n] = items_[position_++];
      UnknownOf(out[n])->AddRef();
      ++n;
    }
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const std::size_t left = items_.size() - position_;
    if (count > left) {
      position_ = items_.size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Interface** out) override {
    if (out == nullptr) return E_POINTER;
    return Create(iid_, items_, position_, out);
  }

 private:
  explicit Enumerator(const IID& iid) : iid_(iid) {}
  ~Enumerator() {
    for (Item& item : items_) UnknownOf(item)->Release();
  }

  ModuleCount moduleCount_;  // first member: released last
  const IID iid_;
  LONG refs_ = 1;
  std::vector<Item> items_;
  std::size_t position_ = 0;
};

}  // namespace quorvan::component
