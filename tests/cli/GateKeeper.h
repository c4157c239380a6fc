#pragma once
// The test's end of a BuildGate (cli/BuildGate.h): a FIFO in the scratch
// folder. A run waits at the gate once it has opened the FIFO for reading;
// the test sees that it waits by opening the writing end, and lets it go by
// closing that end. POSIX.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "cli/BuildGate.h"
#include "common/PollUntil.h"

namespace quorvan::test {

class GateKeeper {
 public:
  explicit GateKeeper(std::string path) : path_(std::move(path)) {
    ::unlink(path_.c_str());
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
  }
  // A run still waiting at the gate (a test that failed halfway) is let go.
  ~GateKeeper() {
    Release();
    const int late = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (late >= 0) ::close(late);
    ::unlink(path_.c_str());
  }
  GateKeeper(const GateKeeper&) = delete;
  GateKeeper& operator=(const GateKeeper&) = delete;

  bool made() const { return made_; }
  const std::string& path() const { return path_; }
  // "QUORVAN_BUILD_GATE=path", for a program's environment.
  std::string Variable() const { return std::string(cli::BuildGate::kVariable) + "=" + path_; }

  // True once a run waits at the gate (it holds the FIFO open for reading);
  // false when none does within the hang bound. The run stays there until
  // Release().
  bool WaitUntilHeld() {
    if (writer_ >= 0) return true;
    // Without a reader the open fails at once (ENXIO) instead of blocking.
    return PollUntil([this] {
      writer_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return writer_ >= 0;
    });
  }
  // Lets the waiting run go on (it reads the end of the FIFO).
  void Release() {
    if (writer_ < 0) return;
    ::close(writer_);
    writer_ = -1;
  }

 private:
  std::string path_;
  bool made_ = false;
  int writer_ = -1;
};

}  // namespace quorvan::test
