#pragma once
// The standard class object of a component class: CreateInstance makes an
// object through the class's creator (aggregated when an outer object is
// given), LockServer raises or lowers the module count. Class objects are
// made on demand by DllGetClassObject and cached for the module's lifetime;
// the cache holds one reference and does not count as a module lock.

#include <windows.h>
#include <unknwn.h>

namespace quorvan::component {

using CreatorFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(CreatorFunction create) : create_(create) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  ~ClassFactory() = default;

  CreatorFunction create_;
  LONG refs_ = 1;
};

}  // namespace quorvan::component
