/*
 * Reads and writes the 12-byte extent stream and wraps it in a "Contents" stream for persistence
 * to a storage. The stream Load and Save handle the bytes, and the storage overloads open or
 * create the stream and delegate to them. InitNew resets the extent to the default. Loading and
 * initialising both clear the shared dirty flag that IsDirty reports.
 */
#include "component/control/Persistence.h"

#include <cstdint>

#include "base/LittleEndian.h"

namespace quorvan::component::control {
namespace {

constexpr std::uint32_t kFormatVersion = 1;
constexpr ULONG kStreamSize = 12;
constexpr wchar_t kContents[] = L"Contents";

}  // namespace

HRESULT Persistence::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT Persistence::Load(LPSTREAM stream) {
  if (stream == nullptr) return E_POINTER;
  unsigned char bytes[kStreamSize];
  ULONG read = 0;
  const HRESULT hr = stream->Read(bytes, kStreamSize, &read);
  if (FAILED(hr)) return hr;
  // A short read is a failure rather than a partial load, so the extent stays untouched.
  if (read != kStreamSize) return STG_E_READFAULT;
  // The extent fields are unsigned; values beyond LONG are not extents.
  const std::uint32_t cx = LoadLe32(bytes + 4);
  const std::uint32_t cy = LoadLe32(bytes + 8);
  // Values such as 0x80000000 would turn negative as a LONG, so they are refused and the extent
  // stays as it was.
  if (cx > 0x7FFFFFFFu || cy > 0x7FFFFFFFu) return E_FAIL;
  state_.extent = {static_cast<LONG>(cx), static_cast<LONG>(cy)};
  state_.dirty = false;
  return S_OK;
}

HRESULT Persistence::Save(LPSTREAM stream, BOOL clearDirty) {
  if (stream == nullptr) return E_POINTER;
  unsigned char bytes[kStreamSize];
  StoreLe32(bytes, kFormatVersion);
  // SetExtent, SetContentExtent and Load keep the extent non-negative, so this cast round-trips
  // through Load's range check.
  StoreLe32(bytes + 4, static_cast<std::uint32_t>(state_.extent.cx));
  StoreLe32(bytes + 8, static_cast<std::uint32_t>(state_.extent.cy));
  ULONG written = 0;
  const HRESULT hr = stream->Write(bytes, kStreamSize, &written);
  if (FAILED(hr)) return hr;
  // A short write is reported as a write fault, and the dirty flag stays set.
  if (written != kStreamSize) return STG_E_WRITEFAULT;
  // The dirty flag is cleared only when the caller asks for it.
  if (clearDirty) state_.dirty = false;
  return S_OK;
}

HRESULT Persistence::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  // The stream always has the same size, so the maximum is exact.
  size->QuadPart = kStreamSize;
  return S_OK;
}

HRESULT Persistence::InitNew() {
  state_.extent = {kDefaultExtent, kDefaultExtent};
  state_.dirty = false;
  return S_OK;
}

HRESULT Persistence::InitNew(IStorage* storage) {
  if (storage == nullptr) return E_POINTER;
  return InitNew();
}

HRESULT Persistence::Load(IStorage* storage) {
  if (storage == nullptr) return E_POINTER;
  IStream* stream = nullptr;
  HRESULT hr =
      storage->OpenStream(kContents, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
  if (FAILED(hr)) return hr;
  hr = Load(stream);
  stream->Release();
  return hr;
}

HRESULT Persistence::Save(IStorage* storage, BOOL) {
  if (storage == nullptr) return E_POINTER;
  IStream* stream = nullptr;
  // STGM_CREATE replaces any existing "Contents" stream instead of failing.
  HRESULT hr = storage->CreateStream(kContents, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE,
                                     0, 0, &stream);
  if (FAILED(hr)) return hr;
  // Always clears the dirty flag: a save to a storage counts as saved whatever sameAsLoad says.
  hr = Save(stream, TRUE);
  stream->Release();
  return hr;
}

}  // namespace quorvan::component::control
