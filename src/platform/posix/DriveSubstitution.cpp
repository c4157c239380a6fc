/*
 * Maps a drive letter onto a native folder, or removes that mapping by deleting the letter's link
 * under the prefix folder's dosdevices.
 */
#include "platform/DriveSubstitution.h"

#include <cstdio>

#include "base/Ascii.h"
#include "platform/Paths.h"

namespace quorvan::platform {

Status SubstituteDrive(char letter, const std::string& folder) {
  return MapDrive(FoldAscii(letter), NativePath(folder));
}

void RemoveSubstitutedDrive(char letter) {
  // The letter is case-folded here as in SubstituteDrive, so both name the same link.
  const std::string link = PrefixFolder() + "/dosdevices/" + FoldAscii(letter) + ":";
  std::remove(link.c_str());
}

}  // namespace quorvan::platform
