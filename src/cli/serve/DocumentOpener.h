#pragma once
// Opens a document in the desktop's default application. The server checks
// what may be opened; an opener only starts the program. Tests put in a
// recording opener to see what would have been started.

#include <chrono>
#include <string>

#include "base/Status.h"

namespace quorvan::cli::serve {

class DocumentOpener {
 public:
  virtual ~DocumentOpener() = default;
  // Starts the application for the file at `nativePath` without waiting for
  // the application. A failure says in one line why the document could not
  // be opened.
  virtual Status Open(const std::string& nativePath) = 0;
};

// `xdg-open PATH`, started directly (no shell: the path is one argument of
// the program and never read as a command). xdg-open hands the document to
// the desktop and ends; its exit status says whether that worked (without a
// desktop it fails). Open() waits for it up to `launcherWait`: a failure
// within that time is reported with its reason, and a launcher still running
// then is taken to be running the application itself. The child is reaped by
// a detached thread so that no zombie stays behind.
class XdgOpener : public DocumentOpener {
 public:
  static constexpr std::chrono::milliseconds kLauncherWait{5000};

  explicit XdgOpener(std::chrono::milliseconds launcherWait = kLauncherWait)
      : launcherWait_(launcherWait) {}
  Status Open(const std::string& nativePath) override;

 private:
  const std::chrono::milliseconds launcherWait_;
};

}  // namespace quorvan::cli::serve
