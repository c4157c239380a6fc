#pragma once
// The ceilings every word-processor reader keeps to, whatever a document
// claims: they bound the memory and nesting any input can cause.

#include <cstdint>

namespace quorvan::kits {

struct WordLimits {
  std::uint64_t maxFileBytes = 512ull << 20;    // a document file read into memory
  std::uint64_t maxMemberBytes = 256ull << 20;  // one ZIP member, inflated
  std::uint64_t maxPartsBytes = 1ull << 30;     // all ZIP members one document reads, inflated
  std::uint64_t maxTextBytes = 256ull << 20;    // the extracted text
  unsigned maxRtfDepth = 1024;                  // RTF group nesting
  unsigned maxXmlDepth = 512;                   // XML element nesting
};

}  // namespace quorvan::kits
