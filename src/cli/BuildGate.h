#pragma once
// A hold for tests: an index run of the tool or of the search page waits at a
// known point until the test lets it go, so that a test can look at a run
// under way (its counters, a search refused while it builds, an abort or an
// end signal that arrives mid-run) on a machine of any speed, instead of
// racing the run to its end.
//
// It exists for tests only. The gate is a FIFO named by the environment
// variable QUORVAN_BUILD_GATE, read once at the program's start; without the
// variable the gate does nothing. A run waits at its first count of indexed
// documents above zero: it opens the FIFO for reading (which blocks until the
// test opens it for writing) and reads until the test closes it. The run then
// goes on where it was, with whatever the test did meanwhile (an abort
// pressed, a signal caught) seen at its next message dispatch.
//
// A BuildGate holds one run: each run starts from a copy of the program's
// gate.

#include <cstdint>
#include <string>
#include <utility>

namespace quorvan::cli {

class BuildGate {
 public:
  static constexpr const char* kVariable = "QUORVAN_BUILD_GATE";

  // No gate: a run never waits.
  BuildGate() = default;
  // The gate at `fifoPath`; an empty path is no gate.
  explicit BuildGate(std::string fifoPath) : path_(std::move(fifoPath)) {}
  // The gate that kVariable names, none when it is unset or empty.
  static BuildGate FromEnvironment();

  // The run shows `indexed` documents. The first call with a count above
  // zero waits at the gate until the test closes its end (a path that cannot
  // be opened lets the run through); every other call returns at once.
  // True when this call waited.
  bool AtDocumentsIndexed(std::int32_t indexed);

 private:
  std::string path_;
  bool passed_ = false;
};

}  // namespace quorvan::cli
