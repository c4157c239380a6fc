/*
 * Open writes only the configured message to the filter log for the path and returns 0.
 */
#include "filters/UnsupportedFilter.h"

#include <utility>

namespace quorvan {

UnsupportedFilter::UnsupportedFilter(std::string logMessage) : logMessage_(std::move(logMessage)) {}

std::int32_t UnsupportedFilter::Open(const char* path, std::uint32_t, std::uint32_t) {
  Log(path, logMessage_.c_str());
  return 0;
}

}  // namespace quorvan
