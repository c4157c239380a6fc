/*
 * Passes the Scripting control's settings calls to SettingsFile. Empty key and empty value become
 * the null arguments that delete a section or a key. First() fills keyList_ and cursor_, and
 * Next() reads further through that copy.
 */
#include "component/ProfileKeys.h"

#include <cstring>

#include "settings/SettingsFile.h"

namespace quorvan::component {

std::string ProfileKeys::Get(const std::string& section, const std::string& key) const {
  return SettingsFile::ReadString(settingsPath_, section.c_str(), key.c_str(), "", kValueCapacity);
}

void ProfileKeys::Set(const std::string& section, const std::string& key,
                      const std::string& value) const {
  if (key.empty()) {
    SettingsFile::WriteString(settingsPath_, section.c_str(), nullptr, nullptr);
  } else if (value.empty()) {
    SettingsFile::WriteString(settingsPath_, section.c_str(), key.c_str(), nullptr);
  } else {
    SettingsFile::WriteString(settingsPath_, section.c_str(), key.c_str(), value.c_str());
  }
}

std::string ProfileKeys::First(const std::string& section) {
  section_ = section;
  keyList_ =
      SettingsFile::ReadString(settingsPath_, section.c_str(), nullptr, "", kKeyListCapacity);
  const std::string first(keyList_.c_str());
  // cursor_ moves past the first name and its NUL. For the list "a\0bb\0", First returns "a" and
  // sets cursor_ to 2, so Next returns "bb" and moves to 5.
  cursor_ = first.empty() ? 0 : static_cast<std::uint32_t>(first.size() + 1);
  return first;
}

std::string ProfileKeys::Next() {
  if (cursor_ >= keyList_.size()) return std::string();
  const std::string name(keyList_.c_str() + cursor_);
  // An empty name leaves cursor_ where it is, so every later call answers "" again.
  if (!name.empty()) cursor_ += static_cast<std::uint32_t>(name.size() + 1);
  return name;
}

}  // namespace quorvan::component
