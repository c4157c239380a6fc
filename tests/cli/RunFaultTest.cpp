// Index runs that are killed, told to end, meet a failing disk or race with
// other processes: the catalog saved before stays searchable, and a search
// never crashes, hangs or reports success on a damaged catalog.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "RunIndexFixture.h"
#include "common/CatalogHolder.h"
#include "common/FaultyFiles.h"
#include "platform/Paths.h"

#if defined(QUORVAN_TOOL) && !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <system_error>

#include "GateKeeper.h"
#include "ToolProcess.h"
#include "common/PollUntil.h"
#endif

namespace quorvan::test {
namespace {

constexpr int kDocuments = 300;
const char* const kCatalogFiles[] = {"WordMap.bin",   "WordPos.bin", "DictRoot.bin",
                                     "DictWords.bin", "FileMap.bin", "FileNames.bin"};

class RunFaultTest : public RunIndexFixture {
 protected:
  void SetUp() override {
    RunIndexFixture::SetUp();
    env_.SetSetting("WordMap", "init", "1");
    env_.SetSetting("WordPos", "init", "1");
    env_.SetSetting("output", "HitPages", "2");  // room for every document
    WriteDocuments(40);
  }

  // The kDocuments documents d0000.txt ..., each `repeats` times the five
  // words alpha to epsilon (so 5 x `repeats` positions).
  void WriteDocuments(int repeats) {
    std::string text;
    for (int i = 0; i < repeats; ++i) text += "alpha beta gamma delta epsilon ";
    for (int i = 0; i < kDocuments; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "d%04d.txt", i);
      WriteDocument(name, text);
    }
  }

  static std::string Found(int documents) { return std::to_string(documents) + " documents found"; }

  // The catalog folder's files, staging files included, by name.
  std::vector<std::string> CatalogFolderNames() const {
    std::vector<std::string> names;
    for (const char* name : kCatalogFiles) {
      for (const std::string& file : {std::string(name), std::string(name) + ".new"}) {
        if (env_.Exists("catalog/" + file)) names.push_back(file);
      }
    }
    return names;
  }

  // `quorvan index` with the disk failing the way `arm` makes it fail: the run
  // ends with the error message, and the catalog saved before is still
  // searched whole, with no staging file left. Returns the failed run.
  Outcome IndexFailing(void (*arm)(FaultyFiles&)) {
    Outcome run{};
    {
      FaultyFiles files;
      arm(files);
      run = Quorvan({"index"});
    }
    EXPECT_EQ(run.code, cli::kExitFailed);
    EXPECT_TRUE(Contains(run.err, "Error: An error occured during indexing.")) << run.err;
    const Outcome search = Quorvan({"search", "alpha"});
    EXPECT_EQ(search.code, 0) << search.err;
    EXPECT_TRUE(Contains(search.out, Found(kDocuments))) << search.out;
    EXPECT_EQ(CatalogFolderNames().size(), 6u);
    return run;
  }
};

// A save that meets a refused write or a full disk ends the run with the
// error message; the tool goes on, and the catalog saved before is searched.
TEST_F(RunFaultTest, AFailedSaveIsReportedAndThePreviousCatalogStaysSearchable) {
  ASSERT_EQ(Quorvan({"index"}).code, 0);
  WriteDocument("extra.txt", "alpha");
  struct Case {
    const char* what;
    void (*arm)(FaultyFiles&);
  };
  const Case cases[] = {
      {"refused write", [](FaultyFiles& f) { f.FailAppend(2); }},
      // Room for the two 1 MB word index files and a little more.
      {"disk full", [](FaultyFiles& f) { f.LimitRoom(2 * 1048576 + 5000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IndexFailing(c.arm);
  }
}

// A word index file that cannot grow (no disk space left, or no room in the
// address space for its bigger view, as a 32-bit process meets on a large
// catalog) ends the run there, not after the walk: the limit is named at
// once, the run fails and the catalog saved before stays whole.
TEST_F(RunFaultTest, AWordIndexThatCannotGrowEndsTheRunAtOnceNamingTheLimit) {
  ASSERT_EQ(Quorvan({"index"}).code, 0);
  // 2,000 positions a document: the 1 MB of WordPos.bin is full after about
  // 130 of the 300 documents.
  WriteDocuments(400);
  struct Case {
    const char* what;
    void (*arm)(FaultyFiles&);
    const char* reason;
  };
  const Case cases[] = {
      {"disk full", [](FaultyFiles& f) { f.LimitRoom(2 * 1048576 + 5000); }, "the disk is full"},
      // The two 1 MB views fit; WordPos.bin's view of 2 MB does not.
      {"address space", [](FaultyFiles& f) { f.LimitAddressSpace(2 * 1048576 + 524288); },
       "no room left in its address space to map it whole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = IndexFailing(c.arm);
    EXPECT_TRUE(Contains(run.err,
                         "Catalog limit reached: The catalog cannot take more: "
                         "WordPos.bin could not grow to 2 MB: "))
        << run.err;
    EXPECT_TRUE(Contains(run.err, c.reason)) << run.err;
    // Stopped where the limit was met, far from the last document.
    const std::size_t at = run.out.rfind("Documents Indexed ");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_LT(std::stoi(run.out.substr(at + 18)), kDocuments / 2) << run.out;
  }
}

#if defined(QUORVAN_TOOL) && !defined(_WIN32)
// The real program in a process of its own, its output in `outName` in the
// scratch folder; `extraEnvironment` as StartProgram takes it.
pid_t StartTool(const TestEnv& env, const std::vector<std::string>& args,
                const std::string& outName, const std::vector<std::string>& extraEnvironment = {}) {
  return StartProgram(QUORVAN_TOOL, args, platform::NativePath(env.Path(outName)),
                      extraEnvironment);
}

// A run of `quorvan index` that waits at `gate` with its first ten documents
// indexed (its signals caught, the catalog held for building); -1 when it
// does not get there, after ending it.
pid_t StartHeldRun(const TestEnv& env, GateKeeper& gate, const std::string& outName) {
  const pid_t run = StartTool(env, {"index"}, outName, {gate.Variable()});
  if (gate.WaitUntilHeld()) return run;
  ::kill(run, SIGKILL);
  WaitProgram(run);
  return -1;
}

struct ToolOutcome {
  int code;
  std::string output;
};

ToolOutcome RunTool(const TestEnv& env, const std::vector<std::string>& args) {
  const int code = WaitProgram(StartTool(env, args, "tool.out"));
  return {code, env.ReadFile("tool.out")};
}

// kill -9 in the middle of a run and at points spread over a whole run,
// each followed by a search and, at the end, a run that completes. Every
// point must keep the catalog: the spread's timing picks which points are
// tried, never the verdict.
TEST_F(RunFaultTest, KilledRunsNeverCostTheCatalog) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunTool(env_, {"index"}).code, 0);
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  ToolOutcome search = RunTool(env_, {"search", "alpha"});
  ASSERT_EQ(search.code, 0) << search.output;
  ASSERT_TRUE(Contains(search.output, Found(kDocuments))) << search.output;

  {
    SCOPED_TRACE("killed while held with ten documents indexed");
    GateKeeper gate(platform::NativePath(env_.Path("run.gate")));
    ASSERT_TRUE(gate.made());
    const pid_t run = StartHeldRun(env_, gate, "run.out");
    ASSERT_GT(run, 0) << "the run never reached the gate: " << env_.ReadFile("run.out");
    ::kill(run, SIGKILL);
    EXPECT_EQ(WaitProgram(run), 128 + SIGKILL);
    search = RunTool(env_, {"search", "alpha"});
    EXPECT_EQ(search.code, 0) << search.output;
    EXPECT_TRUE(Contains(search.output, Found(kDocuments))) << search.output;
  }

  std::mt19937 random(20261215);
  // Up to a little past the run's own length, so some kills meet the save.
  std::uniform_int_distribution<std::int64_t> delay(0, runTime.count() * 6 / 5);
  for (int i = 0; i < 20; ++i) {
    const std::int64_t after = delay(random);
    SCOPED_TRACE("killed after " + std::to_string(after) + " us");
    const pid_t run = StartTool(env_, {"index"}, "run.out");
    std::this_thread::sleep_for(std::chrono::microseconds(after));
    ::kill(run, SIGKILL);
    WaitProgram(run);
    search = RunTool(env_, {"search", "alpha"});
    EXPECT_EQ(search.code, 0) << search.output;
    EXPECT_TRUE(Contains(search.output, Found(kDocuments))) << search.output;
  }
  ASSERT_EQ(RunTool(env_, {"index"}).code, 0);
  search = RunTool(env_, {"search", "alpha"});
  EXPECT_EQ(search.code, 0);
  EXPECT_TRUE(Contains(search.output, Found(kDocuments))) << search.output;
  EXPECT_EQ(CatalogFolderNames().size(), 6u);
}

// SIGTERM, SIGHUP and Ctrl-C without a terminal to answer the abort question
// (the run's input is /dev/null) end the run and keep the previous catalog
// whole: nothing of the run is saved and no staging file is left. The signal
// arrives while the run waits at a test's gate with ten documents indexed;
// the run sees it at its next file once let go.
TEST_F(RunFaultTest, EndSignalsAbortTheRunAndKeepThePreviousCatalog) {
  ASSERT_EQ(RunTool(env_, {"index"}).code, 0);
  GateKeeper gate(platform::NativePath(env_.Path("run.gate")));
  ASSERT_TRUE(gate.made());
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    const pid_t run = StartHeldRun(env_, gate, "run.out");
    ASSERT_GT(run, 0) << "the run never reached the gate: " << env_.ReadFile("run.out");
    ::kill(run, signal);
    gate.Release();
    EXPECT_EQ(WaitProgram(run), cli::kExitAborted);
    const std::string output = env_.ReadFile("run.out");
    EXPECT_TRUE(Contains(output, "Indexing Aborted")) << output;
    // The counters are printed once at the end when the output is no terminal.
    EXPECT_TRUE(Contains(output, "Documents Indexed 10\n")) << output;
    const ToolOutcome search = RunTool(env_, {"search", "alpha"});
    EXPECT_EQ(search.code, 0) << search.output;
    EXPECT_TRUE(Contains(search.output, Found(kDocuments))) << search.output;
    EXPECT_EQ(CatalogFolderNames().size(), 6u);
  }
}

// An end signal reaches the document being read: a file far too long to be
// read in a test's time (a sparse terabyte) is left where the reading was,
// the previous catalog stays, and it checks sound.
TEST_F(RunFaultTest, AnEndSignalStopsTheDocumentBeingRead) {
  ASSERT_EQ(RunTool(env_, {"index"}).code, 0);
  WriteDocument("huge.txt", "zulu ");
  const std::filesystem::path huge =
      std::filesystem::canonical(platform::NativePath(env_.Path("docs/huge.txt")));
  if (::truncate(huge.c_str(), std::int64_t{1} << 40) != 0) {
    GTEST_SKIP() << "no sparse file of a terabyte here";
  }
  const pid_t run = StartTool(env_, {"index"}, "run.out");
  // The run is reading the file once the process holds it open, and it
  // holds it open until it stops reading.
  const std::string descriptors = "/proc/" + std::to_string(run) + "/fd";
  const bool reading = PollUntil([&] {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
      if (std::filesystem::read_symlink(entry.path(), error) == huge) return true;
    }
    return false;
  });
  ::kill(run, reading ? SIGTERM : SIGKILL);
  ASSERT_TRUE(reading) << "the run never opened the file";
  EXPECT_EQ(WaitProgram(run), cli::kExitAborted);
  const std::string output = env_.ReadFile("run.out");
  EXPECT_TRUE(Contains(output, "Indexing Aborted")) << output;
  const ToolOutcome search = RunTool(env_, {"search", "alpha"});
  EXPECT_EQ(search.code, 0) << search.output;
  EXPECT_TRUE(Contains(search.output, Found(kDocuments))) << search.output;
  const ToolOutcome check = RunTool(env_, {"check"});
  EXPECT_EQ(check.code, 0) << check.output;
  EXPECT_EQ(CatalogFolderNames().size(), 6u);
}

// An end signal reaches a run held in a read that never returns: a document
// that becomes a FIFO after the walk listed it as a regular file (so it is
// queued as a document), which the test opens for writing and never writes.
// The run ends as any ended run does, and the previous catalog stays.
TEST_F(RunFaultTest, AnEndSignalReachesARunHeldInAReadThatNeverReturns) {
  ASSERT_EQ(RunTool(env_, {"index"}).code, 0);
  WriteDocument("zz.txt", "zulu");  // listed last, so read after the gate
  GateKeeper gate(platform::NativePath(env_.Path("run.gate")));
  ASSERT_TRUE(gate.made());
  const pid_t run = StartHeldRun(env_, gate, "run.out");
  ASSERT_GT(run, 0) << "the run never reached the gate: " << env_.ReadFile("run.out");
  // The folder was listed before its first document was indexed: zz.txt is
  // queued as the file it was then.
  const std::string fifo = platform::NativePath(env_.Path("docs/zz.txt"));
  ASSERT_EQ(::unlink(fifo.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  gate.Release();
  // The run holds the FIFO open for reading once it reaches it; a writer can
  // then open it without waiting, and the run's read waits for its bytes.
  int writer = -1;
  const bool reading = PollUntil([&] {
    writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return writer >= 0;
  });
  ::kill(run, reading ? SIGTERM : SIGKILL);
  int status = 0;
  const bool ended = PollUntil([&] { return ::waitpid(run, &status, WNOHANG) == run; });
  if (!ended) {
    ::kill(run, SIGKILL);
    ::waitpid(run, &status, 0);
  }
  if (writer >= 0) ::close(writer);
  ASSERT_TRUE(reading) << "the run never opened the FIFO: " << env_.ReadFile("run.out");
  ASSERT_TRUE(ended) << "SIGTERM did not end the run: " << env_.ReadFile("run.out");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), cli::kExitAborted);
  const std::string output = env_.ReadFile("run.out");
  EXPECT_TRUE(Contains(output, "Indexing Aborted")) << output;
  env_.Remove("docs/zz.txt");
  const ToolOutcome search = RunTool(env_, {"search", "alpha"});
  EXPECT_EQ(search.code, 0) << search.output;
  EXPECT_TRUE(Contains(search.output, Found(kDocuments))) << search.output;
  EXPECT_EQ(CatalogFolderNames().size(), 6u);
}

// Searches in eight processes, again and again while a build runs: each one
// is refused (the catalog is being built) or finds every document of a
// complete catalog, the old one or the new one. The build waits at a test's
// gate until every searcher has searched once while it holds the catalog.
TEST_F(RunFaultTest, SearchesDuringABuildAreRefusedOrServedWhole) {
  ASSERT_EQ(RunTool(env_, {"index"}).code, 0);
  GateKeeper gate(platform::NativePath(env_.Path("build.gate")));
  ASSERT_TRUE(gate.made());
  // The searches start once the build holds the catalog (a search holding it
  // first would refuse the build).
  const pid_t build = StartHeldRun(env_, gate, "build.out");
  ASSERT_GT(build, 0) << "the build never reached the gate: " << env_.ReadFile("build.out");
  std::atomic<bool> built{false};
  std::mutex mutex;
  std::condition_variable searched;
  int firstSearchesDone = 0;
  std::map<std::string, int> outcomes;  // what the searches printed, by kind
  std::vector<std::thread> searchers;
  for (int i = 0; i < 8; ++i) {
    searchers.emplace_back([&, i] {
      const std::string out = "search" + std::to_string(i) + ".out";
      bool first = true;
      do {
        const int code = WaitProgram(StartTool(env_, {"search", "alpha"}, out));
        const std::string output = env_.ReadFile(out);
        std::string kind = "exit " + std::to_string(code) + ": " + output;
        if (code == 0 && Contains(output, Found(kDocuments))) kind = "served";
        if (code == cli::kExitNoCatalog && Contains(output, "it is being built")) kind = "refused";
        const std::lock_guard<std::mutex> lock(mutex);
        ++outcomes[kind];
        if (first) ++firstSearchesDone;
        first = false;
        searched.notify_all();
      } while (!built.load());
    });
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(
        searched.wait_for(lock, std::chrono::minutes(1), [&] { return firstSearchesDone == 8; }));
    EXPECT_GE(outcomes["refused"], 8);  // each first search met the held build
  }
  gate.Release();
  EXPECT_EQ(WaitProgram(build), 0) << env_.ReadFile("build.out");
  built.store(true);
  for (std::thread& searcher : searchers) searcher.join();
  for (const auto& [kind, count] : outcomes) {
    EXPECT_TRUE(kind == "served" || kind == "refused") << count << " x " << kind;
  }
  EXPECT_EQ(CatalogFolderNames().size(), 6u);
}

#ifdef QUORVAN_CATALOG_HOLDER
// Eight processes hold the catalog for searching: a build is refused with the
// lock message and changes nothing. A process that holds it for building and
// ends without saving leaves the catalog as it was.
TEST_F(RunFaultTest, HeldCatalogsRefuseTheOtherSideAndLoseNothing) {
  ASSERT_EQ(Quorvan({"index"}).code, 0);
  std::map<std::string, std::string> saved;
  for (const char* name : kCatalogFiles)
    saved[name] = env_.ReadFile(std::string("catalog/") + name);
  const auto unchanged = [&] {
    for (const char* name : kCatalogFiles) {
      EXPECT_EQ(env_.ReadFile(std::string("catalog/") + name), saved[name]) << name;
    }
    EXPECT_EQ(CatalogFolderNames().size(), 6u);
  };
  {
    std::vector<std::unique_ptr<CatalogHolder>> searchers;
    for (int i = 0; i < 8; ++i) {
      searchers.push_back(std::make_unique<CatalogHolder>(
          env_, QUORVAN_CATALOG_HOLDER, true, ("searcher" + std::to_string(i)).c_str()));
    }
    for (auto& searcher : searchers) ASSERT_EQ(searcher->InitResult(), result::Ok);
    const Outcome build = Quorvan({"index"});
    EXPECT_EQ(build.code, cli::kExitNoCatalog);
    EXPECT_TRUE(Contains(build.err, "Unable to lock database ")) << build.err;
    unchanged();
    const Outcome search = Quorvan({"search", "alpha"});  // readers share
    EXPECT_TRUE(Contains(search.out, Found(kDocuments))) << search.out;
  }
  {
    CatalogHolder builder(env_, QUORVAN_CATALOG_HOLDER, false, "builder");
    ASSERT_EQ(builder.InitResult(), result::Ok);
    const Outcome search = Quorvan({"search", "alpha"});
    EXPECT_EQ(search.code, cli::kExitNoCatalog);
    EXPECT_TRUE(Contains(search.err, "it is being built")) << search.err;
    EXPECT_EQ(builder.Release(), 0);
  }
  unchanged();
  const Outcome search = Quorvan({"search", "alpha"});
  EXPECT_EQ(search.code, 0);
  EXPECT_TRUE(Contains(search.out, Found(kDocuments))) << search.out;
}
#endif
#endif

}  // namespace
}  // namespace quorvan::test
