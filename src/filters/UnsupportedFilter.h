#pragma once
// Stands in the slot of a document kind this build cannot read yet
// (spreadsheets): every document opens with an empty text, so it is
// registered with no words, and the filter log gets one line saying why.

#include <string>

#include "filters/DocumentFilter.h"

namespace quorvan {

class UnsupportedFilter : public DocumentFilter {
 public:
  // `logMessage` is the filter log line's message, e.g.
  // "Excelfilter: this build cannot read spreadsheets".
  explicit UnsupportedFilter(std::string logMessage);

  std::int32_t Open(const char* path, std::uint32_t sizeHigh, std::uint32_t sizeLow) override;
  void Close() override {}
  std::int32_t Read(char*, std::int32_t) override { return 0; }

 private:
  std::string logMessage_;
};

}  // namespace quorvan
