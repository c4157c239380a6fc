#include "cli/serve/DocumentOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "base/Mutex.h"

extern char** environ;

namespace quorvan::cli::serve {

namespace {

// The end of a started launcher, handed from the thread that reaps it.
struct LauncherEnd {
  Mutex mutex;
  CondVar ended{&mutex};
  bool done GUARDED_BY(mutex) = false;
  int status GUARDED_BY(mutex) = 0;
};

// Whether xdg-open succeeded, and why not, from its wait status.
// Its exit codes: 1 a wrong command line, 2 no such file, 3 no tool to open
// the file with was found (so it is without a desktop), 4 the opening failed.
Status LauncherEnded(int status) {
  const std::string what = "xdg-open could not open the document: ";
  if (WIFSIGNALED(status)) {
    return Status::Error(what + "it was ended by signal " + std::to_string(WTERMSIG(status)));
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  switch (code) {
    case 0: return Status::Ok();
    case 1: return Status::Error(what + "it did not understand its command line (exit code 1)");
    case 2: return Status::Error(what + "the file was not found (exit code 2)");
    case 3:
      return Status::Error(
          what + "no program to open it with was found; is there a desktop session? (exit code 3)");
    case 4: return Status::Error(what + "the program that opens it failed (exit code 4)");
    default: return Status::Error(what + "it ended with exit code " + std::to_string(code));
  }
}

}  // namespace

Status XdgOpener::Open(const std::string& nativePath) {
  std::string program = "xdg-open";
  std::string path = nativePath;
  // "--" is not understood by xdg-open; a path that starts with '-' is made
  // relative-explicit instead so that it cannot read as an option.
  if (!path.empty() && path[0] == '-') path = "./" + path;
  std::vector<char*> argv = {program.data(), path.data(), nullptr};
  // The application outlives the server and is no part of it: it gets a
  // session of its own (Ctrl-C in the server's terminal does not reach it),
  // the default signal mask (the server blocks SIGINT and SIGTERM to wait for
  // them) and none of the server's descriptors, its listening socket above all.
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t child = 0;
  const int error = posix_spawnp(&child, "xdg-open", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    return Status::Error(std::string("cannot start xdg-open: ") + std::strerror(error));
  }
  const auto end = std::make_shared<LauncherEnd>();
  std::thread([child, end] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    MutexLock hold(&end->mutex);
    end->done = true;
    end->status = status;
    end->ended.SignalAll();
  }).detach();
  const auto deadline = std::chrono::steady_clock::now() + launcherWait_;
  MutexLock hold(&end->mutex);
  while (!end->done && end->ended.WaitUntil(deadline)) {
  }
  if (!end->done) return Status::Ok();  // still running: it runs the application itself
  return LauncherEnded(end->status);
}

}  // namespace quorvan::cli::serve
