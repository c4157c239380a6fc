#pragma once
// Ceilings for the fuzz targets: small enough that every input runs fast,
// and small enough to reach the ceiling checks themselves.

#include "kits/wordproc/WordLimits.h"

namespace quorvan::kits {

inline WordLimits FuzzLimits() {
  WordLimits limits;
  limits.maxFileBytes = 4u << 20;
  limits.maxMemberBytes = 1u << 20;
  limits.maxTextBytes = 1u << 20;
  limits.maxRtfDepth = 200;
  limits.maxXmlDepth = 100;
  return limits;
}

}  // namespace quorvan::kits
