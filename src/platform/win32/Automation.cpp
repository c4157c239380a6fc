/*
 * Connects the AutoValue seam to COM automation on Windows. StartAutomationServer initialises COM
 * through an Apartment, creates and runs the server named by a ProgID, and wraps its IDispatch in
 * a DispatchObject that shares that Apartment. DispatchObject::Invoke turns arguments into
 * VARIANTs with ToVariant, calls IDispatch::Invoke and turns the result back with FromVariant.
 * FromVariant wraps any returned dispatch interface in a new DispatchObject holding the same
 * Apartment, so COM stays initialised until the server's last object is gone. ChangeTypeToString
 * renders a plain value as text through the runtime's conversion.
 */
#include "platform/Automation.h"

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include "platform/win32/AutomationVariant.h"

namespace quorvan::platform {

// Keeps COM initialised on this thread while any object of a started server
// lives, when it was this code that initialised it.
class Apartment {
 public:
  // SUCCEEDED is also true for S_FALSE, when the thread was already initialised in this mode, and
  // that call still needs its matching CoUninitialize; a different mode already set on this thread
  // fails, and then nothing is undone.
  Apartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~Apartment() {
    if (initialised_) CoUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

 private:
  bool initialised_;
};

namespace {

class DispatchObject : public AutoObject {
 public:
  DispatchObject(IDispatch* dispatch, std::shared_ptr<Apartment> apartment)
      : apartment_(std::move(apartment)), dispatch_(dispatch) {}
  ~DispatchObject() override { dispatch_->Release(); }
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  std::int32_t Invoke(std::int32_t dispid, InvokeKind kind, const std::vector<AutoValue>& args,
                      AutoValue& result) override;

 private:
  std::shared_ptr<Apartment> apartment_;  // declared first: released last
  IDispatch* dispatch_;
};

}  // namespace

// `out` must already be VariantInit'd, since Empty returns without touching it; the BSTR made here
// belongs to `out` and is freed by the caller's VariantClear.
bool ToVariant(const AutoValue& in, VARIANT& out) {
  switch (in.type) {
    case AutoValue::Type::Empty: return true;
    case AutoValue::Type::Int32:
      V_VT(&out) = VT_I4;
      V_I4(&out) = in.int32;
      return true;
    case AutoValue::Type::Boolean:
      V_VT(&out) = VT_BOOL;
      V_BOOL(&out) = in.boolean ? VARIANT_TRUE : VARIANT_FALSE;
      return true;
    case AutoValue::Type::Double:
      V_VT(&out) = VT_R8;
      V_R8(&out) = in.number;
      return true;
    case AutoValue::Type::Date:
      V_VT(&out) = VT_DATE;
      V_DATE(&out) = in.number;
      return true;
    case AutoValue::Type::Error:
      V_VT(&out) = VT_ERROR;
      V_ERROR(&out) = static_cast<SCODE>(in.error);
      return true;
    case AutoValue::Type::String: {
      // Length-counted, so embedded NUL units in the text survive.
      BSTR s = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(in.string.data()),
                                 static_cast<UINT>(in.string.size()));
      if (s == nullptr) return false;
      V_VT(&out) = VT_BSTR;
      V_BSTR(&out) = s;
      return true;
    }
    default: return false;
  }
}

// VT_I2 and VT_R4 are widened into Int32 and Double; a null BSTR gives an empty String and a null
// dispatch pointer leaves the value Empty.
AutoValue FromVariant(const VARIANT& in, const std::shared_ptr<Apartment>& apartment) {
  AutoValue out;
  switch (V_VT(&in)) {
    case VT_EMPTY: break;
    case VT_I2: out = AutoValue::Int(V_I2(&in)); break;
    case VT_I4: out = AutoValue::Int(V_I4(&in)); break;
    case VT_BOOL: out = AutoValue::Bool(V_BOOL(&in) != VARIANT_FALSE); break;
    case VT_R8:
      out.type = AutoValue::Type::Double;
      out.number = V_R8(&in);
      break;
    case VT_R4:
      out.type = AutoValue::Type::Double;
      out.number = V_R4(&in);
      break;
    case VT_DATE:
      out.type = AutoValue::Type::Date;
      out.number = V_DATE(&in);
      break;
    case VT_ERROR: out = AutoValue::ErrorCode(static_cast<std::uint32_t>(V_ERROR(&in))); break;
    case VT_BSTR: {
      const BSTR s = V_BSTR(&in);
      out.type = AutoValue::Type::String;
      if (s != nullptr) out.string.assign(reinterpret_cast<const char16_t*>(s), SysStringLen(s));
      break;
    }
    case VT_DISPATCH:
      if (V_DISPATCH(&in) != nullptr) {
        // The VARIANT keeps its own reference for its owner to clear, so the new object takes a
        // separate one that its destructor releases.
        V_DISPATCH(&in)->AddRef();
        out.type = AutoValue::Type::Object;
        out.object = std::make_shared<DispatchObject>(V_DISPATCH(&in), apartment);
      }
      break;
    default: {
      // Currency, decimals and the like: the runtime's own conversion, now.
      VARIANT text;
      VariantInit(&text);
      // Converted to VT_BSTR and fed back through this function, so it lands in the VT_BSTR case:
      // a VT_CY value, for example, arrives as a String holding its text.
      if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&in), 0, VT_BSTR))) {
        out = FromVariant(text, apartment);
        VariantClear(&text);
      } else {
        out.type = AutoValue::Type::Unsupported;
      }
    }
  }
  return out;
}

namespace {

std::int32_t DispatchObject::Invoke(std::int32_t dispid, InvokeKind kind,
                                    const std::vector<AutoValue>& args, AutoValue& result) {
  result = AutoValue();
  std::vector<VARIANT> raw(args.size());
  for (VARIANT& v : raw) VariantInit(&v);
  HRESULT hr = S_OK;
  // DISPPARAMS hold the arguments last first.
  for (std::size_t i = 0; i < args.size() && SUCCEEDED(hr); ++i) {
    // Argument i goes to slot size-1-i: with three arguments, args[0] fills raw[2] and args[2]
    // fills raw[0]. A failed conversion stops the loop and skips the call, reported as
    // E_OUTOFMEMORY.
    if (!ToVariant(args[i], raw[args.size() - 1 - i])) hr = E_OUTOFMEMORY;
  }
  VARIANT out;
  VariantInit(&out);
  if (SUCCEEDED(hr)) {
    DISPPARAMS params{raw.empty() ? nullptr : raw.data(), nullptr, static_cast<UINT>(raw.size()),
                      0};
    const WORD flags = kind == InvokeKind::Method ? DISPATCH_METHOD : DISPATCH_PROPERTYGET;
    hr = dispatch_->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &out, nullptr,
                           nullptr);
  }
  // Cleared whether or not the call was made, freeing every BSTR that ToVariant allocated.
  for (VARIANT& v : raw) VariantClear(&v);
  if (SUCCEEDED(hr)) result = FromVariant(out, apartment_);
  VariantClear(&out);
  // Every success code collapses to kAutoOk; a failure passes its HRESULT through as a signed
  // value.
  return SUCCEEDED(hr) ? kAutoOk : static_cast<std::int32_t>(hr);
}

}  // namespace

std::shared_ptr<AutoObject> StartAutomationServer(const char* progId) {
  // Made first, so COM is initialised before the ProgID lookup; on each early return the
  // shared_ptr goes away and undoes that initialisation.
  auto apartment = std::make_shared<Apartment>();
  const int length = MultiByteToWideChar(CP_ACP, 0, progId, -1, nullptr, 0);
  if (length <= 0) return nullptr;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, progId, -1, wide.data(), length);
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(wide.c_str(), &clsid))) return nullptr;
  IUnknown* unknown = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                              reinterpret_cast<void**>(&unknown))))
    return nullptr;
  IDispatch* dispatch = nullptr;
  // OleRun puts the object into its running state before its dispatch interface is asked for; the
  // IUnknown is released either way, because a successful QueryInterface gave `dispatch` its own
  // reference.
  HRESULT hr = OleRun(unknown);
  if (SUCCEEDED(hr))
    hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  unknown->Release();
  if (FAILED(hr) || dispatch == nullptr) return nullptr;
  return std::make_shared<DispatchObject>(dispatch, std::move(apartment));
}

// Objects are refused before conversion. A null BSTR in the result gives empty text.
bool ChangeTypeToString(const AutoValue& value, std::u16string& text) {
  VARIANT in, out;
  VariantInit(&in);
  VariantInit(&out);
  if (value.type == AutoValue::Type::Object || !ToVariant(value, in)) return false;
  const HRESULT hr = VariantChangeType(&out, &in, 0, VT_BSTR);
  VariantClear(&in);
  if (FAILED(hr)) return false;
  const BSTR s = V_BSTR(&out);
  text.assign(s != nullptr ? reinterpret_cast<const char16_t*>(s) : u"",
              s != nullptr ? SysStringLen(s) : 0);
  VariantClear(&out);
  return true;
}

}  // namespace quorvan::platform
