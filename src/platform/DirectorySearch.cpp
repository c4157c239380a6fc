// The listing refusal that tests install (see DirectorySearch.h); shared by
// both platforms' directory searches.

#include "platform/DirectorySearch.h"

#include <utility>

namespace quorvan::platform {

namespace {

ListingRefusal& InstalledRefusal() {
  static ListingRefusal refusal;
  return refusal;
}

}  // namespace

ListingRefusal RefuseListings(ListingRefusal refuse) {
  return std::exchange(InstalledRefusal(), std::move(refuse));
}

bool ListingRefused(const std::string& pattern) {
  const ListingRefusal& refusal = InstalledRefusal();
  return refusal && refusal(pattern);
}

}  // namespace quorvan::platform
