#pragma once
// Opens a document in the desktop's default application. The server checks
// what may be opened; an opener only starts the program. Tests put in a
// recording opener to see what would have been started.

#include <string>

namespace quorvan::cli::serve {

class DocumentOpener {
 public:
  virtual ~DocumentOpener() = default;
  // Starts the application for the file at `nativePath` without waiting for
  // it. Empty on success, else one line saying why nothing was started.
  virtual std::string Open(const std::string& nativePath) = 0;
};

// `xdg-open PATH`, started directly (no shell: the path is one argument of
// the program and never read as a command). The child is reaped by a
// detached thread so that no zombie stays behind.
class XdgOpener : public DocumentOpener {
 public:
  std::string Open(const std::string& nativePath) override;
};

}  // namespace quorvan::cli::serve
