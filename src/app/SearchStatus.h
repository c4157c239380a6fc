#pragma once
// The status an Engine object shows for a query setup, shared by the
// component and the tool: 0 when the query is set up, -1 when a required
// word is not in the dictionary, -2 when no word is both required and found,
// -9 for any other failure.

#include <cstdint>

#include "base/Result.h"

namespace quorvan {

std::int32_t SearchStatus(Result setup);

}  // namespace quorvan
