#include "cli/BuildGate.h"

#include <fstream>

#include "platform/Environment.h"

namespace quorvan::cli {

BuildGate BuildGate::FromEnvironment() {
  std::string path;
  platform::ReadEnvironmentVariable(kVariable, &path);
  return BuildGate(std::move(path));
}

bool BuildGate::AtDocumentsIndexed(std::int32_t indexed) {
  if (path_.empty() || passed_ || indexed <= 0) return false;
  passed_ = true;
  // Opening a FIFO for reading blocks until a writer opens it; reading ends
  // when the writer closes it.
  std::ifstream gate(path_, std::ios::binary);
  if (!gate.is_open()) return false;
  char discarded[64];
  while (gate.read(discarded, sizeof discarded) || gate.gcount() > 0) {
  }
  return true;
}

}  // namespace quorvan::cli
