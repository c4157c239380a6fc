#include "cli/serve/DocumentOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvan::cli::serve {

std::string XdgOpener::Open(const std::string& nativePath) {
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
    return std::string("cannot start xdg-open: ") + std::strerror(error);
  }
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return "";
}

}  // namespace quorvan::cli::serve
