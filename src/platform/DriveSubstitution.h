#pragma once
// Makes a drive letter stand for a folder for the rest of this process's work
// (the way `subst` does), so a folder can be walked as a drive root. Used by
// tests and tools that index a scratch folder.
//
// POSIX: the drive mapping of the path model (MapDrive); removing deletes it.
// Windows: DefineDosDevice; under Wine, whose file lookups do not follow such
// definitions, the prefix's dosdevices entry is made a link to the folder.

#include <string>

#include "base/Status.h"

namespace quorvan::platform {

// `folder` is a Windows path (an existing folder). A failure says in one line
// why the letter cannot be made to stand for it.
Status SubstituteDrive(char letter, const std::string& folder);
// Undoes SubstituteDrive.
void RemoveSubstitutedDrive(char letter);

}  // namespace quorvan::platform
