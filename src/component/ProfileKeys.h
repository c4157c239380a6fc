#pragma once
// The settings access of the Scripting control: reading and writing single
// keys of QuorVan.ini and enumerating the key names of one section, with the
// control's fixed capacities (values cut at 255 characters, a key list of
// 4096 bytes). All access goes through SettingsFile, so the rules are the
// same natively and on Windows.
//
// One enumeration is active per object: First() reads the section's key list
// once and Next() walks that copy, so later changes to the file are not seen
// until the next First(). An exhausted enumeration keeps answering "".
//
// Thread notes: one object per control, used on the control's thread.

#include <cstdint>
#include <string>

namespace quorvan::component {

class ProfileKeys {
 public:
  static constexpr std::uint32_t kValueCapacity = 256;
  static constexpr std::uint32_t kKeyListCapacity = 4096;

  // `settingsPath` is fixed for the object's life (the control builds it at creation).
  explicit ProfileKeys(std::string settingsPath) : settingsPath_(std::move(settingsPath)) {}

  // The value, or "" when the file, section or key is missing.
  std::string Get(const std::string& section, const std::string& key) const;
  // An empty key deletes the whole section; otherwise an empty value deletes
  // the key; otherwise key = value is written, creating file and section as
  // needed. Failures are not reported.
  void Set(const std::string& section, const std::string& key, const std::string& value) const;
  // Starts an enumeration of `section` and returns its first key name ("" when
  // the section has no keys or does not exist).
  std::string First(const std::string& section);
  // The next key name of the enumeration; "" at its end, and ever after.
  std::string Next();

  const std::string& settingsPath() const { return settingsPath_; }

 private:
  std::string settingsPath_;
  std::string section_;
  // The key names each followed by a NUL; c_str()'s terminator ends the list.
  std::string keyList_;
  std::uint32_t cursor_ = 0;  // offset of the next name to hand out
};

}  // namespace quorvan::component
