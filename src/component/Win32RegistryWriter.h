#pragma once
// The registrar's writes on the system registry (UTF-8 names converted to
// UTF-16). lastError() keeps the Win32 error of the last failed operation,
// for the HRESULT that registration reports.

#include <windows.h>

#include "component/Registrar.h"

namespace quorvan::component {

class Win32RegistryWriter : public RegistryWriter {
 public:
  bool CreateKey(RegistryRoot root, const std::string& path) override;
  bool SetString(RegistryRoot root, const std::string& path, const std::string& name,
                 const std::string& value) override;
  bool SetNumber(RegistryRoot root, const std::string& path, const std::string& name,
                 std::uint32_t value) override;
  bool DeleteValue(RegistryRoot root, const std::string& path, const std::string& name) override;
  bool DeleteTree(RegistryRoot root, const std::string& path) override;
  bool DeleteKeyIfLeaf(RegistryRoot root, const std::string& path) override;

  LONG lastError() const { return lastError_; }

 private:
  bool Check(LONG status, bool missingIsFine = false);
  bool SetValue(RegistryRoot root, const std::string& path, const std::string& name, DWORD type,
                const BYTE* data, DWORD size);

  LONG lastError_ = ERROR_SUCCESS;
};

}  // namespace quorvan::component
