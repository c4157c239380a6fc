#pragma once
// The nStatus that InitSearchEx hands to script clients for a query setup's
// result: 0 success, -1 a required word is not in the dictionary, -2 no
// required word, -9 any other failure.

#include "core/ResultCodes.h"

namespace quorvan::component {

inline long SearchStatusFor(Result r) {
  if (!result::Failed(r)) return 0;
  if (r == result::WordNotFound) return -1;
  if (r == result::NoSearchWord) return -2;
  return -9;
}

}  // namespace quorvan::component
