#include "platform/DriveSubstitution.h"

#include <cstdio>

#include "base/Ascii.h"
#include "platform/Paths.h"

namespace quorvan::platform {

Status SubstituteDrive(char letter, const std::string& folder) {
  std::string error;
  if (MapDrive(FoldAscii(letter), NativePath(folder), &error)) return Status::Ok();
  return Status::Error(error);
}

void RemoveSubstitutedDrive(char letter) {
  const std::string link = PrefixFolder() + "/dosdevices/" + FoldAscii(letter) + ":";
  std::remove(link.c_str());
}

}  // namespace quorvan::platform
