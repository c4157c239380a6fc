#include "platform/DriveSubstitution.h"

#include <cctype>
#include <cstdio>

#include "platform/Paths.h"

namespace quorvan::platform {

bool SubstituteDrive(char letter, const std::string& folder, std::string* error) {
  return MapDrive(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))),
                  NativePath(folder), error);
}

void RemoveSubstitutedDrive(char letter) {
  const std::string link = PrefixFolder() + "/dosdevices/" +
                           static_cast<char>(std::tolower(static_cast<unsigned char>(letter))) + ":";
  std::remove(link.c_str());
}

}  // namespace quorvan::platform
