/*
 * Cuts the NUL-separated list into names, in order.
 */
#include "base/KeyList.h"

namespace quorvan {

std::vector<std::string> SplitKeyList(const std::string& list) {
  std::vector<std::string> names;
  // An empty name or the text's end stops the loop; a last name lacking its NUL still counts.
  for (std::size_t at = 0; at < list.size() && list[at] != '\0';) {
    std::size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

}  // namespace quorvan
