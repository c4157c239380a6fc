#pragma once
// A document filter over text held in memory, delivered in given chunks (a
// chunk larger than the scanner asks for is split). It records what the
// scanner asked of it, so tests can check the read sizes and the calls.

#include <string>
#include <vector>

#include "filters/DocumentFilter.h"

namespace quorvan::test {

class ChunkFilter : public DocumentFilter {
 public:
  // The chunks of the next documents; each Open takes the next entry.
  std::vector<std::vector<std::string>> documents;
  std::int32_t openResult = 0;
  std::vector<std::int32_t> requests;  // maxBytes of every Read
  int opens = 0;
  int closes = 0;

  std::int32_t Open(const char*, std::uint32_t, std::uint32_t) override {
    ++opens;
    if (openResult != 0) return openResult;
    chunks_ = documents.empty() ? std::vector<std::string>{} : documents.front();
    if (!documents.empty()) documents.erase(documents.begin());
    next_ = 0;
    offset_ = 0;
    return 0;
  }
  void Close() override { ++closes; }
  std::int32_t Read(char* buffer, std::int32_t maxBytes) override {
    requests.push_back(maxBytes);
    while (next_ < chunks_.size() && offset_ == chunks_[next_].size()) {
      ++next_;
      offset_ = 0;
    }
    if (next_ == chunks_.size() || maxBytes <= 0) return 0;
    const std::string& chunk = chunks_[next_];
    std::size_t n =
        std::min<std::size_t>(chunk.size() - offset_, static_cast<std::size_t>(maxBytes));
    chunk.copy(buffer, n, offset_);
    offset_ += n;
    return static_cast<std::int32_t>(n);
  }

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
  std::size_t offset_ = 0;
};

}  // namespace quorvan::test
