#pragma once
// The registrar: runs the component's registry scripts. A script is text in
// the registrar language (the REGISTRY resources 101 and 103):
//
//   HKCR                                  a root key (HKCR, HKCU, HKLM, HKU or the
//   {                                       long HKEY_... names)
//     NoRemove CLSID                      a key; NoRemove: never deleted
//     {
//       ForceRemove {1ABF...} = s 'Engine Class'    default value (s: string,
//       {                                             d: 32-bit number)
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'Apartment'      a named value
//         }
//         Delete 'Old'                    deleted when registering
//       }
//     }
//   }
//
// Tokens are separated by white space ('=' also stands alone); a word made of
// braces only opens or closes blocks, other braces belong to their word.
// Names and values may be quoted with ' (a doubled '' is one quote inside);
// %NAME% is replaced by the value given for NAME before parsing (%% is a lone
// '%'); an unknown %NAME% is an error.
//
// Register mode creates every key and value of the script; a ForceRemove key
// is first deleted with all its subkeys, so nothing of an older registration
// survives under it. Unregister mode deletes ForceRemove keys with their
// subkeys, deletes the named values of other keys and then the key itself
// once it has no subkeys left; a NoRemove key loses the script's named values
// and subkeys but stays.
//
// A script is parsed completely before anything is written: a script with a
// syntax error writes nothing. Names and values are UTF-8 text. The writes go
// through a RegistryWriter, so the parser is portable and its tests run
// anywhere; Win32RegistryWriter is the system registry.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Status.h"

namespace quorvan::component {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// Where a script's keys and values go. `path` is a key path below `root`
// with '\' between its parts; `name` empty is the key's default value.
// Every operation answers whether it succeeded; deleting something absent
// counts as success.
class RegistryWriter {
 public:
  virtual ~RegistryWriter() = default;
  virtual bool CreateKey(RegistryRoot root, const std::string& path) = 0;
  virtual bool SetString(RegistryRoot root, const std::string& path, const std::string& name,
                         const std::string& value) = 0;
  virtual bool SetNumber(RegistryRoot root, const std::string& path, const std::string& name,
                         std::uint32_t value) = 0;
  virtual bool DeleteValue(RegistryRoot root, const std::string& path, const std::string& name) = 0;
  // The key and all its subkeys.
  virtual bool DeleteTree(RegistryRoot root, const std::string& path) = 0;
  // The key only when it has no subkeys (then true); a key with subkeys
  // stays and the answer is still true.
  virtual bool DeleteKeyIfLeaf(RegistryRoot root, const std::string& path) = 0;
};

enum class RegistrarMode { Register, Unregister };

class Registrar {
 public:
  // Values for %NAME% in scripts (NAME without the percent signs).
  void AddReplacement(const std::string& name, const std::string& value);

  // Parses `script` and runs it against `writer`. Register mode stops at the
  // first failed write and reports it; unregister mode carries on past
  // failures and reports the first.
  Status Run(const std::string& script, RegistrarMode mode, RegistryWriter& writer);

 private:
  std::map<std::string, std::string> replacements_;
};

}  // namespace quorvan::component
