// The ZIP reader on arbitrary bytes: open, then extract every member.
#include <string>

#include "fuzz/FuzzLimits.h"
#include "kits/common/ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan::kits;
  ZipReader zip(Bytes(data, size), FuzzLimits().maxMemberBytes);
  if (zip.Open().failed()) return 0;
  std::string member;
  for (const ZipEntry& entry : zip.Entries()) {
    (void)zip.Extract(entry, member);  // any outcome: only a crash or a leak is a finding
  }
  return 0;
}
