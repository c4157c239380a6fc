#include "platform/DriveSubstitution.h"

#include <windows.h>

#include <string>

#include "base/Ascii.h"

namespace quorvan::platform {

namespace {

std::string DriveName(char letter) {
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) + ":";
}

// The drive's root folder can be reached (an empty root lists no entries,
// so its attributes are asked instead).
bool DriveRootListable(char letter) {
  const DWORD attributes = GetFileAttributesA((DriveName(letter) + "\\").c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Wine only: the host path of a Windows path (null elsewhere).
std::string WineHostPath(const std::string& windowsPath) {
  using HostName = char*(CDECL*)(LPCWSTR);
  auto* convert = reinterpret_cast<HostName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return {};
  std::wstring wide(windowsPath.size() + 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(),
                      static_cast<int>(wide.size()));
  char* host = convert(wide.c_str());
  if (host == nullptr) return {};
  std::string result = host;
  HeapFree(GetProcessHeap(), 0, host);
  return result;
}

// Starts a host program under Wine (Wine starts host binaries like its own).
// Wine gives no exit code for them and the wait may return early, so callers
// check the effect instead.
bool StartHost(std::string commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return true;
}

// Waits up to five seconds for the drive root to become listable (or not).
bool AwaitDrive(char letter, bool listable) {
  for (int i = 0; i < 100; ++i) {
    if (DriveRootListable(letter) == listable) return true;
    Sleep(50);
  }
  return false;
}

// The host path of the prefix's dosdevices folder, from where drive C: lies.
std::string WineDosDevices() {
  std::string c = WineHostPath("C:\\");
  const std::size_t at = c.rfind("/dosdevices/");
  return at == std::string::npos ? std::string() : c.substr(0, at + 11);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

Status SubstituteDrive(char letter, const std::string& folder) {
  const std::string devices = WineDosDevices();  // empty outside Wine
  if (devices.empty()) {
    if (DefineDosDeviceA(0, DriveName(letter).c_str(), folder.c_str()) &&
        DriveRootListable(letter)) {
      return Status::Ok();
    }
  } else {
    const std::string host = WineHostPath(folder);
    const std::string link = devices + "/" + FoldAscii(letter) + ":";
    if (!host.empty() && StartHost("Z:\\bin\\ln -sfn " + Quoted(host) + " " + Quoted(link)) &&
        AwaitDrive(letter, true)) {
      return Status::Ok();
    }
  }
  return Status::Error("cannot make drive " + DriveName(letter) + " stand for " + folder);
}

void RemoveSubstitutedDrive(char letter) {
  const std::string devices = WineDosDevices();
  if (devices.empty()) {
    DefineDosDeviceA(DDD_REMOVE_DEFINITION, DriveName(letter).c_str(), nullptr);
  } else {
    StartHost("Z:\\bin\\rm -f " + Quoted(devices + "/" + FoldAscii(letter) + ":"));
    AwaitDrive(letter, false);
  }
}

}  // namespace quorvan::platform
