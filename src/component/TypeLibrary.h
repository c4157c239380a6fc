#pragma once
// The component's type library QUORVANLib, loaded from the library file's
// TYPELIB resource (or the ".tlb" beside it) once and kept until unload.
// IDispatch of the component's objects is served from the type information
// handed out here, whether or not the library is registered.
//
// Thread notes: the first load happens under Module::lock(); the type
// library's objects are free-threaded.

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace quorvan::component {

class TypeLibrary {
 public:
  // Loads the type library of the module file at `path` (its resource 1),
  // falling back to the same path with ".tlb" for its extension. *loadedFrom
  // names the file that served. The caller owns the reference.
  static HRESULT LoadFromModule(const std::wstring& path, ITypeLib** library,
                                std::wstring* loadedFrom);
  // Type information of the interface `iid`, with one reference for the caller.
  static HRESULT TypeInfoOf(REFIID iid, ITypeInfo** info);
  // Releases the cached library (at unload).
  static void Release();
};

// IDispatch over a type library: the four methods a dual interface needs,
// serving `self` (the dual interface pointer) as described by `iid`.
class DispatchHelper {
 public:
  static HRESULT GetTypeInfoCount(UINT* count);
  static HRESULT GetTypeInfo(REFIID iid, UINT index, ITypeInfo** info);
  static HRESULT GetIDsOfNames(REFIID iid, REFIID riid, LPOLESTR* names, UINT count, DISPID* ids);
  static HRESULT Invoke(REFIID iid, void* self, DISPID id, REFIID riid, WORD flags,
                        DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError);
};

}  // namespace quorvan::component
