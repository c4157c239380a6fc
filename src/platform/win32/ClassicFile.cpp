/*
 * Opens, reads and closes files through Windows handles packed into 32-bit values, so that they
 * fit the protocol's block. Paths shorter than OFS_MAXPATHNAME go through OpenFile and longer ones
 * through CreateFileA; on failure both return kNoClassicFile and store the error number when a
 * place for it is given.
 */
#include "platform/ClassicFile.h"

#include <windows.h>

namespace quorvan::platform {

namespace {

// A kernel handle keeps its meaning in 32 bits (sign-extended on 64-bit
// systems), which is what lets it travel in the protocol's block.
HANDLE ToHandle(std::uint32_t handle) {
  return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(static_cast<std::int32_t>(handle)));
}

}  // namespace

std::uint32_t OpenClassicFile(const std::string& windowsPath, int* errorNumber) {
  if (windowsPath.size() < OFS_MAXPATHNAME) {
    OFSTRUCT info{};
    info.cBytes = sizeof info;
    const HFILE file = OpenFile(windowsPath.c_str(), &info, OF_READ);
    if (file == HFILE_ERROR) {
      if (errorNumber != nullptr) *errorNumber = info.nErrCode;
      return kNoClassicFile;
    }
    return static_cast<std::uint32_t>(file);
  }
  HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (errorNumber != nullptr) *errorNumber = static_cast<int>(GetLastError());
    return kNoClassicFile;
  }
  return static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(file));
}

long long ReadClassicFile(std::uint32_t handle, void* buffer, std::size_t size) {
  // Each read is capped at 1 << 30 bytes (1,073,741,824) so that the count fits a DWORD; a larger
  // request returns at most that many bytes.
  constexpr std::size_t kMaxChunk = 1u << 30;
  DWORD read = 0;
  if (!ReadFile(ToHandle(handle), buffer, static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk),
                &read, nullptr)) {
    // -1 marks a failed read, apart from 0, which is a read that returned no bytes.
    return -1;
  }
  return read;
}

void CloseClassicFile(std::uint32_t handle) { CloseHandle(ToHandle(handle)); }

}  // namespace quorvan::platform
