// `quorvan serve` through the real programs: the tool hands `serve` to the
// search page program in its own folder, and loads no HTTP library itself.

#if defined(QUORVAN_TOOL) && defined(QUORVAN_HAVE_SERVE)

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "CliRun.h"
#include "ToolProcess.h"
#include "cli/ServeProgram.h"
#include "common/PollUntil.h"
#include "common/TestEnv.h"
#include "platform/Paths.h"

namespace quorvan::test {
namespace {

namespace fs = std::filesystem;

// A started program that is ended (SIGTERM) and reaped however the test
// leaves, so that a failed check leaves no server behind.
struct StartedProgram {
  explicit StartedProgram(pid_t started) : pid(started) {}
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  ~StartedProgram() {
    if (pid > 0) Stop();
  }
  // Sends SIGTERM and returns the exit code.
  int Stop() {
    ::kill(pid, SIGTERM);
    const int code = WaitProgram(pid);
    pid = -1;
    return code;
  }
  pid_t pid;
};

class ServeProgramTest : public ::testing::Test {
 protected:
  // The host path of `name` in the scratch folder.
  std::string Host(const std::string& name) const { return platform::NativePath(env_.Path(name)); }

  // The output so far once it holds `text` (output is only ever added to),
  // or when it still does not after the hang bound.
  std::string OutputOnce(const std::string& outName, const std::string& text) const {
    std::string output;
    PollUntil([&] {
      output = env_.Exists(outName) ? env_.ReadFile(outName) : "";  // made by the child
      return Contains(output, text);
    });
    return output;
  }

  TestEnv env_;
};

TEST_F(ServeProgramTest, TheToolServesThroughTheProgramBesideItsOwnFile) {
  // Started through a link in another folder: the program beside the tool's
  // file serves, not one beside the link.
  env_.MakeFolder("bin");
  fs::create_symlink(QUORVAN_TOOL, Host("bin/quorvan"));
  StartedProgram server(
      StartProgram(Host("bin/quorvan"), {"serve", "--port", "0"}, Host("serve.out")));
  const std::string started = OutputOnce("serve.out", "Press Ctrl-C to stop.\n");
  const std::string announce = "Quorvan search page: http://127.0.0.1:";
  const std::size_t at = started.find(announce);
  ASSERT_NE(at, std::string::npos) << started;

  // The same process (so signals sent to it reach the server) now runs the
  // search page program, and the page answers.
  EXPECT_EQ(fs::canonical("/proc/" + std::to_string(server.pid) + "/exe"),
            fs::canonical(QUORVAN_TOOL).parent_path() / cli::kServeProgramName);
  httplib::Client client("127.0.0.1", std::stoi(started.substr(at + announce.size())));
  client.set_read_timeout(kHangBound);  // only a bound on a hang
  const httplib::Result page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  EXPECT_EQ(server.Stop(), cli::kExitOk);
  EXPECT_TRUE(Contains(env_.ReadFile("serve.out"), "Stopped.\n")) << env_.ReadFile("serve.out");
}

TEST_F(ServeProgramTest, AToolWithoutTheSearchPageProgramSaysSo) {
  env_.MakeFolder("alone");
  fs::copy_file(QUORVAN_TOOL, Host("alone/quorvan"));
  fs::permissions(Host("alone/quorvan"), fs::perms::owner_exec, fs::perm_options::add);
  const pid_t pid =
      StartProgram(Host("alone/quorvan"), {"serve", "--port", "0"}, Host("alone.out"));
  EXPECT_EQ(WaitProgram(pid), cli::kExitFailed);
  // The folder as the kernel names the running program: links resolved.
  const fs::path expected = fs::canonical(Host("alone")) / cli::kServeProgramName;
  EXPECT_EQ(env_.ReadFile("alone.out"), "quorvan: serve: cannot start the search page program " +
                                            expected.string() + ": No such file or directory\n");
}

TEST_F(ServeProgramTest, TheToolLoadsNoHttpLibrary) {
  // The libraries the dynamic loader maps for the tool (it lists them instead
  // of running the program). Each would be loaded and relocated at every
  // start of every command. (libcrypto is the PDF reader's, for documents
  // encrypted without a user password: the page's TLS stays out.)
  const pid_t pid =
      StartProgram(QUORVAN_TOOL, {}, Host("loaded.out"), {"LD_TRACE_LOADED_OBJECTS=1"});
  ASSERT_EQ(WaitProgram(pid), 0);
  const std::string loaded = env_.ReadFile("loaded.out");
  ASSERT_TRUE(Contains(loaded, "libc.so")) << loaded;
  for (const char* library : {"httplib", "libssl", "brotli"}) {
    EXPECT_FALSE(Contains(loaded, library)) << library << " in\n" << loaded;
  }
}

}  // namespace
}  // namespace quorvan::test

#endif  // QUORVAN_TOOL && QUORVAN_HAVE_SERVE
