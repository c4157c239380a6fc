#pragma once
// The list form of a settings read without a key: each name followed by a
// NUL, the list ended by an empty name (a second NUL, or the end of the text).

#include <string>
#include <vector>

namespace quorvan {

// The names of `list` in order; stops at the first empty name. Throws
// std::bad_alloc when memory runs out.
std::vector<std::string> SplitKeyList(const std::string& list);

}  // namespace quorvan
