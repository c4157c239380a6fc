#pragma once
// The portable rules of EditDocument: the path a result page hands back, and
// the message shown when the shell cannot open it.

#include <cstdint>
#include <string>

namespace quorvan::component {

// The longest document path EditDocument hands to the shell (260 characters
// with the terminator).
inline constexpr std::size_t kMaxDocumentPath = 259;

// `path` with every '/' turned into '\' (the result page writes paths with
// forward slashes into its script calls).
std::string BackslashPath(std::string path);

// The message for a failed shell execute result r (r <= 32), byte for byte as
// the user sees it, trailing spaces included; the ® of the bad-executable
// message is the single byte 0xAE of the system code page.
const char* OpenErrorText(std::intptr_t r);

// The caption of that message box.
inline constexpr const char* kOpenErrorCaption = "Error during open";

}  // namespace quorvan::component
