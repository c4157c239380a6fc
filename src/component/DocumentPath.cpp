/*
 * Puts result-page paths into backslash form and maps a failed shell-execute result to the exact
 * message text shown to the user.
 */
#include "component/DocumentPath.h"

namespace quorvan::component {

// The path is taken by value and changed in place; for example, "docs/a/x.htm" comes back as
// "docs\a\x.htm", and no other character changes.
std::string BackslashPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

const char* OpenErrorText(std::intptr_t r) {
  // Any value not listed, a negative one included, falls to the default text. Every text is a
  // string literal with static lifetime, so the caller must not free it.
  switch (r) {
    case 0: return "The operating system is out of memory or resources. ";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found. ";
    case 5: return "The operating system denied access to the specified file. ";
    case 8: return "There was not enough memory to complete the operation. ";
    case 11: return "The .exe file is invalid (non-Win32\xAE .exe or error in .exe image). ";
    case 26: return "A sharing violation occurred. ";
    case 27: return "The file name association is incomplete or invalid. ";
    case 28: return "The DDE transaction could not be completed because the request timed out. ";
    case 29: return "The DDE transaction failed. ";
    case 30:
      return "The DDE transaction could not be completed because other DDE transactions were "
             "being processed.";
    case 31: return "There is no application associated with the given file name extension.";
    case 32: return "The specified dynamic-link library was not found. ";
    default: return "Unknown error code reported. ";
  }
}

}  // namespace quorvan::component
