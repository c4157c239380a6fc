// The gate at which a test holds an index run (cli/BuildGate.h): which call
// waits, that it waits until the test closes its end, and that the program's
// start finds the gate in the environment or finds none.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "GateKeeper.h"
#include "cli/BuildGate.h"
#include "common/TestEnv.h"
#include "platform/Environment.h"
#include "platform/Paths.h"

namespace quorvan::test {
namespace {

using cli::BuildGate;

// A regular file is a gate that stands open: reading it ends at once, so a
// call that should not have waited returns true instead of hanging.
class BuildGateTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.WriteFile("open.gate", ""); }
  std::string Host(const std::string& name) const { return platform::NativePath(env_.Path(name)); }
  TestEnv env_;
};

TEST_F(BuildGateTest, OnlyARunsFirstCountAboveZeroWaits) {
  BuildGate gate(Host("open.gate"));
  const struct {
    std::int32_t indexed;
    bool waits;
  } calls[] = {{0, false}, {-1, false}, {10, true}, {20, false}, {10, false}};
  for (const auto& call : calls) {
    EXPECT_EQ(gate.AtDocumentsIndexed(call.indexed), call.waits) << call.indexed;
  }
  BuildGate none;
  EXPECT_FALSE(none.AtDocumentsIndexed(10));
  BuildGate missing(Host("no-such.gate"));  // nothing to wait at: the run goes on
  EXPECT_FALSE(missing.AtDocumentsIndexed(10));
}

TEST_F(BuildGateTest, ARunWaitsUntilTheTestClosesItsEnd) {
  GateKeeper keeper(Host("fifo.gate"));
  ASSERT_TRUE(keeper.made());
  BuildGate gate(keeper.path());
  std::atomic<bool> passed{false};
  std::thread run([&] { passed = gate.AtDocumentsIndexed(10); });
  ASSERT_TRUE(keeper.WaitUntilHeld());
  EXPECT_FALSE(passed.load());  // it reads until the test's end is closed
  keeper.Release();
  run.join();
  EXPECT_TRUE(passed.load());
}

TEST_F(BuildGateTest, TheProgramsGateIsTheOneTheEnvironmentNames) {
  std::string saved;
  const bool wasSet = platform::ReadEnvironmentVariable(BuildGate::kVariable, &saved);
  ASSERT_TRUE(platform::WriteEnvironmentVariable(BuildGate::kVariable, Host("open.gate").c_str()));
  EXPECT_TRUE(BuildGate::FromEnvironment().AtDocumentsIndexed(10));
  ASSERT_TRUE(platform::WriteEnvironmentVariable(BuildGate::kVariable, ""));
  EXPECT_FALSE(BuildGate::FromEnvironment().AtDocumentsIndexed(10));
  ASSERT_TRUE(platform::WriteEnvironmentVariable(BuildGate::kVariable, nullptr));
  EXPECT_FALSE(BuildGate::FromEnvironment().AtDocumentsIndexed(10));
  platform::WriteEnvironmentVariable(BuildGate::kVariable, wasSet ? saved.c_str() : nullptr);
}

}  // namespace
}  // namespace quorvan::test

#endif  // !_WIN32
