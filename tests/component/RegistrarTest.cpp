// The registrar against an in-memory registry: script syntax, register and
// unregister mode, and the two scripts the component ships.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "component/Registrar.h"

namespace quorvan::component {
namespace {

// "ok", or "failed: " and the message: one comparison shows both.
std::string Outcome(const Status& status) {
  return status.ok() ? "ok" : "failed: " + status.message();
}

// A registry in memory: key paths (root number + path) and their values.
// Value names are stored as "path|name"; "" is the default value.
class MemoryRegistry : public RegistryWriter {
 public:
  bool CreateKey(RegistryRoot root, const std::string& path) override {
    // The check comes before any key is made, so a refused path leaves nothing of itself behind,
    // not even its parents.
    if (path == failOn) return false;
    // Creating a key creates its parents, as the system registry does.
    std::string prefix;
    std::istringstream parts(path);
    // Each backslash-separated prefix becomes a key: "A\B\C" under root 0 creates "0:A", "0:A\B"
    // and "0:A\B\C", and operator[] leaves the values of an existing key untouched.
    for (std::string part; std::getline(parts, part, '\\');) {
      prefix = prefix.empty() ? part : prefix + "\\" + part;
      keys[Key(root, prefix)];
    }
    return true;
  }
  bool SetString(RegistryRoot root, const std::string& path, const std::string& name,
                 const std::string& value) override {
    // Writing into a key that was never created fails, so a script passes only if the registrar
    // creates each key before setting its values.
    if (!keys.count(Key(root, path))) return false;
    // The "s:" and "d:" prefixes keep each value's type visible in Dump, so a number written as
    // text shows up as a difference.
    keys[Key(root, path)][name] = "s:" + value;
    return true;
  }
  bool SetNumber(RegistryRoot root, const std::string& path, const std::string& name,
                 std::uint32_t value) override {
    if (!keys.count(Key(root, path))) return false;
    keys[Key(root, path)][name] = "d:" + std::to_string(value);
    return true;
  }
  bool DeleteValue(RegistryRoot root, const std::string& path, const std::string& name) override {
    auto k = keys.find(Key(root, path));
    // A missing key or value still counts as success, so unregistering something already gone does
    // not fail.
    if (k != keys.end()) k->second.erase(name);
    return true;
  }
  bool DeleteTree(RegistryRoot root, const std::string& path) override {
    const std::string key = Key(root, path);
    for (auto it = keys.begin(); it != keys.end();) {
      // rfind(x, 0) == 0 is a starts-with test, and matching key plus a backslash removes the
      // descendants of "A" without touching a sibling such as "AB".
      if (it->first == key || it->first.rfind(key + "\\", 0) == 0) {
        it = keys.erase(it);
      } else {
        ++it;
      }
    }
    return true;
  }
  bool DeleteKeyIfLeaf(RegistryRoot root, const std::string& path) override {
    const std::string key = Key(root, path);
    for (const auto& [k, values] : keys) {
      // A key with any subkey is kept, yet the call still reports success; otherwise the key is
      // erased along with all its values.
      if (k.rfind(key + "\\", 0) == 0) return true;
    }
    keys.erase(key);
    return true;
  }

  // Every key and value as "key = value" lines, sorted.
  std::string Dump() const {
    std::string out;
    // std::map keeps keys in byte order, so the dump does not depend on the order of writes:
    // "0:Quorvan.Engine" sorts before "0:Quorvan.Engine.1", which sorts before
    // "0:Quorvan.Engine\CLSID", because '.' is below '\'.
    for (const auto& [key, values] : keys) {
      out += key + "\n";
      for (const auto& [name, value] : values) out += key + "|" + name + " = " + value + "\n";
    }
    return out;
  }

  static std::string Key(RegistryRoot root, const std::string& path) {
    // The root is stored as its enum number; the expected dumps show HKCR as 0, HKCU as 1 and
    // HKEY_LOCAL_MACHINE as 2.
    return std::to_string(static_cast<int>(root)) + ":" + path;
  }

  // The outer key is "root:path"; the inner map takes value names, with "" as the default value,
  // to their typed values.
  std::map<std::string, std::map<std::string, std::string>> keys;
  std::string failOn;  // CreateKey of this path fails
};

struct ScriptCase {
  const char* name;
  const char* script;
  const char* registered;  // Dump() after register mode on an empty registry
};

// The expected dumps also pin down the parser's rules: 'd 0x20' reads as hex 32, a doubled quote
// inside quotes is one quote, quoted keywords such as 'val' and 'NoRemove' are plain names,
// %MODULE% takes the replacement the test supplies, and %% yields one percent sign.
const ScriptCase kScripts[] = {
    {"nested keys and default values", "HKCR { A = s 'one' { B { C = s 'three' } } }",
     "0:A\n0:A| = s:one\n0:A\\B\n0:A\\B\\C\n0:A\\B\\C| = s:three\n"},
    {"named values, numbers and the long root name",
     "HKEY_LOCAL_MACHINE { K { val Name = s 'v' val N = d 0x20 val M = d 7 } }",
     "2:K\n2:K|M = d:7\n2:K|N = d:32\n2:K|Name = s:v\n"},
    {"quoting: spaces, braces, doubled quotes, keywords as names",
     "HKCU { 'a b{}' = s 'it''s = {x}' { 'val' = s '' 'NoRemove' } }",
     "1:a b{}\n1:a b{}| = s:it's = {x}\n1:a b{}\\NoRemove\n1:a b{}\\val\n1:a b{}\\val| = s:\n"},
    {"replacements and a literal percent sign", "HKCR { M = s '%MODULE%, 102' { P = s '100%%' } }",
     "0:M\n0:M| = s:C:\\it's\\q.dll, 102\n0:M\\P\n0:M\\P| = s:100%\n"},
    {"several root blocks", "HKCR { A } HKCU { B }", "0:A\n1:B\n"},
};

TEST(Registrar, RegistersEachScriptAsWritten) {
  for (const ScriptCase& c : kScripts) {
    // Each case gets its own registry and registrar, so no case sees the keys of another.
    SCOPED_TRACE(c.name);
    MemoryRegistry reg;
    Registrar registrar;
    registrar.AddReplacement("MODULE", "C:\\it's\\q.dll");
    ASSERT_EQ(Outcome(registrar.Run(c.script, RegistrarMode::Register, reg)), "ok");
    EXPECT_EQ(reg.Dump(), c.registered);
    // Unregistering takes everything away again (no NoRemove in these scripts).
    EXPECT_EQ(Outcome(registrar.Run(c.script, RegistrarMode::Unregister, reg)), "ok");
    EXPECT_EQ(reg.Dump(), "");
  }
}

TEST(Registrar, BadSyntaxIsAnErrorAndWritesNothing) {
  // 4294967296 is 2^32, one past the largest value SetNumber's uint32 can hold, so it must be
  // refused instead of wrapping.
  const struct {
    const char* script;
    const char* error;
  } kBad[] = {
      {"HKCR { A = s 'x' ", "'}' expected"},
      {"HKCR { A = s 'unterminated }", "unterminated quoted text"},
      {"HKXX { A }", "unknown root key 'HKXX'"},
      {"HKCR A", "'{' expected"},
      {"HKCR { A = q 'x' }", "unsupported value type 'q'"},
      {"HKCR { A = d 'x1' }", "bad number 'x1'"},
      {"HKCR { A = d 4294967296 }", "bad number '4294967296'"},
      {"HKCR { A = s }", "value expected"},
      {"HKCR { = s 'x' }", "name expected before '='"},
      {"HKCR { val = s 'x' }", "name expected before '='"},
      {"HKCR { 'a\\b' }", "'\\' in name 'a\\b'"},
      {"HKCR { A = s '%NOPE%' }", "unknown replacement %NOPE%"},
      {"HKCR { A = s '50%' }", "unterminated %NAME%"},
      {"HKCR { ForceRemove }", "name expected before '}'"},
      {"HKCR { A }\nHKCR { B = s 'x' \n C", "line 3: '}' expected"},
  };
  for (const auto& c : kBad) {
    SCOPED_TRACE(c.script);
    MemoryRegistry reg;
    Registrar registrar;
    const Status run = registrar.Run(c.script, RegistrarMode::Register, reg);
    EXPECT_FALSE(run.ok());
    EXPECT_NE(run.message().find(c.error), std::string::npos) << run.message();
    // The registry must stay empty even when the error comes after well-formed keys, so no write
    // may happen before the whole script is accepted.
    EXPECT_EQ(reg.Dump(), "");
  }
  // Deep nesting is refused, not followed until the stack runs out.
  std::string deep = "HKCR {";
  for (int i = 0; i < 10000; ++i) deep += " K {";
  MemoryRegistry reg;
  Registrar registrar;
  EXPECT_FALSE(registrar.Run(deep, RegistrarMode::Register, reg).ok());
  EXPECT_EQ(reg.Dump(), "");
}

TEST(Registrar, ForceRemoveClearsOldSubkeysNoRemoveSurvives) {
  const char* script =
      "HKCR { NoRemove CLSID { val Mine = s 'm' ForceRemove {X} = s 'new' { Sub = s 'v' } "
      "Plain { Keep } } }";
  MemoryRegistry reg;
  Registrar registrar;
  // Leftovers of an older registration, and foreign keys beside ours.
  ASSERT_EQ(Outcome(registrar.Run("HKCR { CLSID { {X} = s 'old' { Stale { Deeper } } Other "
                                  "Plain { Foreign } } }",
                                  RegistrarMode::Register, reg)),
            "ok");
  // The second registration must drop {X}'s old Stale and Deeper subkeys under ForceRemove and
  // write the new value, while Other and Plain\Foreign, which this script does not name, stay.
  ASSERT_EQ(Outcome(registrar.Run(script, RegistrarMode::Register, reg)), "ok");
  EXPECT_EQ(reg.keys.count("0:CLSID\\{X}\\Stale"), 0u);
  EXPECT_EQ(reg.keys["0:CLSID\\{X}"][""], "s:new");
  // Capturing the dump lets the next run show that re-creating {X} under ForceRemove gives the
  // same result each time.
  const std::string afterOnce = reg.Dump();
  ASSERT_EQ(Outcome(registrar.Run(script, RegistrarMode::Register, reg)), "ok");
  EXPECT_EQ(reg.Dump(), afterOnce);  // registering twice changes nothing

  // Unregister removes the value Mine and Keep under Plain, and leaves Other alone because the
  // script never names it.
  ASSERT_EQ(Outcome(registrar.Run(script, RegistrarMode::Unregister, reg)), "ok");
  // CLSID stays (NoRemove) without our value; {X} went with its subkeys; Plain
  // stays for its foreign subkey.
  EXPECT_EQ(reg.Dump(), "0:CLSID\n0:CLSID\\Other\n0:CLSID\\Plain\n0:CLSID\\Plain\\Foreign\n");
}

TEST(Registrar, DeleteKeyAndFailedWrite) {
  MemoryRegistry reg;
  Registrar registrar;
  // The first run leaves A\Old\X; in register mode, Delete Old removes Old with its subkey and New
  // is created beside it.
  ASSERT_EQ(Outcome(registrar.Run("HKCR { A { Old { X } } }", RegistrarMode::Register, reg)), "ok");
  ASSERT_EQ(Outcome(registrar.Run("HKCR { A { Delete Old New } }", RegistrarMode::Register, reg)),
            "ok");
  EXPECT_EQ(reg.Dump(), "0:A\n0:A\\New\n");

  // Register mode stops at the first failed write and says where.
  MemoryRegistry failing;
  // failOn is compared with the bare path, without the root prefix that Key adds.
  failing.failOn = "B\\C";
  EXPECT_EQ(Outcome(registrar.Run("HKCR { B { C D } }", RegistrarMode::Register, failing)),
            "failed: cannot create B\\C");
  // D comes after C in the script, so its absence shows the run stopped at the first failed write
  // instead of skipping past it.
  EXPECT_EQ(failing.keys.count("0:B\\D"), 0u);
}

std::string ReadSource(const char* name) {
  // QUORVAN_COMPONENT_SOURCE comes from the build. A missing file gives an empty string instead of
  // an error, which is why the test asserts that the engine script is not empty.
  std::ifstream in(std::string(QUORVAN_COMPONENT_SOURCE) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shipped scripts produce exactly the component's keys and values.
TEST(Registrar, ShippedScripts) {
  MemoryRegistry reg;
  Registrar registrar;
  // The replacement value is the module path expected under InprocServer32 and ToolboxBitmap32.
  registrar.AddReplacement("MODULE", "C:\\q\\quorvan.dll");
  const std::string engine = ReadSource("Engine.rgs");
  const std::string scripting = ReadSource("Scripting.rgs");
  ASSERT_FALSE(engine.empty());
  // Both scripts run into one registry, so the expected dump holds their keys merged in sorted
  // order, with the shared CLSID key listed once.
  ASSERT_EQ(Outcome(registrar.Run(engine, RegistrarMode::Register, reg)), "ok");
  ASSERT_EQ(Outcome(registrar.Run(scripting, RegistrarMode::Register, reg)), "ok");
  const std::string e = "0:CLSID\\{1ABFCAA1-73CF-4C8C-90E2-95E1CCDA2268}";
  const std::string s = "0:CLSID\\{5E4FA25C-ED20-453F-8326-4E8E887C5B85}";
  const std::string expected =
      "0:CLSID\n" + e + "\n" + e + "| = s:Engine Class\n" + e + "\\InprocServer32\n" + e +
      "\\InprocServer32| = s:C:\\q\\quorvan.dll\n" + e +
      "\\InprocServer32|ThreadingModel = s:Apartment\n" + e + "\\ProgID\n" + e +
      "\\ProgID| = s:Quorvan.Engine.1\n" + e + "\\Programmable\n" + e + "\\TypeLib\n" + e +
      "\\TypeLib| = s:{6EF403FC-FAB4-46EB-A129-C03877B7219C}\n" + e +
      "\\VersionIndependentProgID\n" + e + "\\VersionIndependentProgID| = s:Quorvan.Engine\n" + s +
      "\n" + s + "| = s:QuorVan Scripting Object\n" + s + "\\Control\n" + s + "\\InprocServer32\n" +
      s + "\\InprocServer32| = s:C:\\q\\quorvan.dll\n" + s +
      "\\InprocServer32|ThreadingModel = s:Apartment\n" + s + "\\Insertable\n" + s +
      "\\MiscStatus\n" + s + "\\MiscStatus| = s:0\n" + s + "\\MiscStatus\\1\n" + s +
      "\\MiscStatus\\1| = s:132497\n" + s + "\\ProgID\n" + s +
      "\\ProgID| = s:Quorvan.Scripting.1\n" + s + "\\Programmable\n" + s + "\\ToolboxBitmap32\n" +
      s + "\\ToolboxBitmap32| = s:C:\\q\\quorvan.dll, 102\n" + s + "\\TypeLib\n" + s +
      "\\TypeLib| = s:{6EF403FC-FAB4-46EB-A129-C03877B7219C}\n" + s + "\\Version\n" + s +
      "\\Version| = s:1.0\n" + s + "\\VersionIndependentProgID\n" + s +
      "\\VersionIndependentProgID| = s:Quorvan.Scripting\n" +
      "0:Quorvan.Engine\n0:Quorvan.Engine| = s:Engine Class\n"
      "0:Quorvan.Engine.1\n0:Quorvan.Engine.1| = s:Engine Class\n"
      "0:Quorvan.Engine.1\\CLSID\n0:Quorvan.Engine.1\\CLSID| = "
      "s:{1ABFCAA1-73CF-4C8C-90E2-95E1CCDA2268}\n"
      "0:Quorvan.Engine\\CLSID\n0:Quorvan.Engine\\CLSID| = "
      "s:{1ABFCAA1-73CF-4C8C-90E2-95E1CCDA2268}\n"
      "0:Quorvan.Engine\\CurVer\n0:Quorvan.Engine\\CurVer| = s:Quorvan.Engine.1\n"
      "0:Quorvan.Scripting\n0:Quorvan.Scripting| = s:QuorVan Scripting Object\n"
      "0:Quorvan.Scripting.1\n0:Quorvan.Scripting.1| = s:QuorVan Scripting Object\n"
      "0:Quorvan.Scripting.1\\CLSID\n0:Quorvan.Scripting.1\\CLSID| = "
      "s:{5E4FA25C-ED20-453F-8326-4E8E887C5B85}\n"
      "0:Quorvan.Scripting.1\\Insertable\n"
      "0:Quorvan.Scripting\\CLSID\n0:Quorvan.Scripting\\CLSID| = "
      "s:{5E4FA25C-ED20-453F-8326-4E8E887C5B85}\n"
      "0:Quorvan.Scripting\\CurVer\n0:Quorvan.Scripting\\CurVer| = s:Quorvan.Scripting.1\n";
  EXPECT_EQ(reg.Dump(), expected);

  ASSERT_EQ(Outcome(registrar.Run(engine, RegistrarMode::Unregister, reg)), "ok");
  ASSERT_EQ(Outcome(registrar.Run(scripting, RegistrarMode::Unregister, reg)), "ok");
  // After both scripts are unregistered, only the shared CLSID key is left, with no values.
  EXPECT_EQ(reg.Dump(), "0:CLSID\n");
}

}  // namespace
}  // namespace quorvan::component
