/*
 * Checks three codes in turn; every other result, failure or not, gives -9.
 */
#include "app/SearchStatus.h"

namespace quorvan {

std::int32_t SearchStatus(Result setup) {
  if (setup == result::Ok) return 0;
  if (setup == result::WordNotFound) return -1;
  if (setup == result::NoSearchWord) return -2;
  return -9;
}

}  // namespace quorvan
