/*
 * Implements the registrar's registry writes with the Win32 registry API, converting each UTF-8
 * path and name to UTF-16 first. Every operation returns true or false and passes its status
 * through Check, which records a failing code in lastError_. The deletes treat a key or value that
 * is already missing as success, so removing the same entry twice does not fail.
 */
#include "component/Win32RegistryWriter.h"

#include "component/ComText.h"

namespace quorvan::component {
namespace {

HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::Users: return HKEY_USERS;
    case RegistryRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
  }
  // This is reached only with a value outside the enumeration, which falls back to the classes
  // root.
  return HKEY_CLASSES_ROOT;
}

// Closes an open key at scope end.
class OpenKey {
 public:
  ~OpenKey() {
    if (key != nullptr) RegCloseKey(key);
  }
  HKEY key = nullptr;
};

}  // namespace

bool Win32RegistryWriter::Check(LONG status, bool missingIsFine) {
  // missingIsFine lets deletes accept ERROR_FILE_NOT_FOUND without touching lastError_. A success
  // also leaves lastError_ as it was, so it names the last failure, not the last call.
  if (status == ERROR_SUCCESS || (missingIsFine && status == ERROR_FILE_NOT_FOUND)) return true;
  lastError_ = status;
  return false;
}

bool Win32RegistryWriter::CreateKey(RegistryRoot root, const std::string& path) {
  // The handle is needed only to learn whether creation worked, and OpenKey closes it on return. A
  // key that already exists is opened, not reported as an error.
  OpenKey k;
  return Check(RegCreateKeyExW(RootKey(root), Utf8ToWide(path).c_str(), 0, nullptr, 0,
                               KEY_READ | KEY_WRITE, nullptr, &k.key, nullptr));
}

bool Win32RegistryWriter::SetValue(RegistryRoot root, const std::string& path,
                                   const std::string& name, DWORD type, const BYTE* data,
                                   DWORD size) {
  OpenKey k;
  if (!Check(RegOpenKeyExW(RootKey(root), Utf8ToWide(path).c_str(), 0, KEY_SET_VALUE, &k.key))) {
    return false;
  }
  const std::wstring valueName = Utf8ToWide(name);
  // An empty name sets the key's default value, which the API takes as a null name.
  return Check(
      RegSetValueExW(k.key, name.empty() ? nullptr : valueName.c_str(), 0, type, data, size));
}

bool Win32RegistryWriter::SetString(RegistryRoot root, const std::string& path,
                                    const std::string& name, const std::string& value) {
  const std::wstring text = Utf8ToWide(value);
  // The REG_SZ size counts the terminating null, in bytes: "ab" gives (2+1)*2 = 6.
  return SetValue(root, path, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool Win32RegistryWriter::SetNumber(RegistryRoot root, const std::string& path,
                                    const std::string& name, std::uint32_t value) {
  const DWORD number = value;
  return SetValue(root, path, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                  sizeof number);
}

bool Win32RegistryWriter::DeleteValue(RegistryRoot root, const std::string& path,
                                      const std::string& name) {
  OpenKey k;
  const LONG opened =
      RegOpenKeyExW(RootKey(root), Utf8ToWide(path).c_str(), 0, KEY_SET_VALUE, &k.key);
  // A missing key means the value is already gone.
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (!Check(opened)) return false;
  return Check(RegDeleteValueW(k.key, Utf8ToWide(name).c_str()), true);
}

bool Win32RegistryWriter::DeleteTree(RegistryRoot root, const std::string& path) {
  const std::wstring wide = Utf8ToWide(path);
  const LONG tree = RegDeleteTreeW(RootKey(root), wide.c_str());
  if (tree == ERROR_FILE_NOT_FOUND) return true;
  if (!Check(tree)) return false;
  // RegDeleteTree with a subkey name empties the key and removes it.
  return Check(RegDeleteKeyW(RootKey(root), wide.c_str()), true);
}

bool Win32RegistryWriter::DeleteKeyIfLeaf(RegistryRoot root, const std::string& path) {
  const std::wstring wide = Utf8ToWide(path);
  DWORD subkeys = 0;
  {
    OpenKey k;
    const LONG opened = RegOpenKeyExW(RootKey(root), wide.c_str(), 0, KEY_READ, &k.key);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (!Check(opened)) return false;
    if (!Check(RegQueryInfoKeyW(k.key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr))) {
      return false;
    }
  }
  // A key that still has subkeys is left in place but reported as success. A caller can therefore
  // run this on each parent in turn, and only the empty ones are removed.
  if (subkeys != 0) return true;
  return Check(RegDeleteKeyW(RootKey(root), wide.c_str()), true);
}

}  // namespace quorvan::component
