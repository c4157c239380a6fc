#pragma once
// The base of the filters that read a whole document file into memory and
// hand it to a document kit (PDF, EPUB): the kit turns the bytes into
// Windows-1252 text, which Read then delivers, each byte below 0x20 as a
// blank.
//
// Every problem with a document ends in an empty text: Open returns 0, the
// document counts as indexed without words, the filter log gets a line with
// the kit's error word split into module, group and location, and
// readProblem() says the same in words (a damaged file, a protected one, a
// limit passed). The file is closed before Open returns. Used on the thread
// of the index run only.

#include <cstdint>
#include <string>

#include "filters/DocumentFilter.h"
#include "kits/common/Bytes.h"
#include "kits/common/KitError.h"

namespace quorvan {

class KitTextFilter : public DocumentFilter {
 public:
  // Files larger than this are not read (the kits hold a document in memory).
  static constexpr std::uint64_t kMaxFileBytes = 1ull << 30;

  std::int32_t Open(const char* path, std::uint32_t sizeHigh, std::uint32_t sizeLow) final;
  void Close() final;
  std::int32_t Read(char* buffer, std::int32_t maxBytes) final;
  // The kits keep no state between documents outside the filter object.
  bool RunsOnAnyThread() const final { return true; }

 protected:
  // `reader` names the filter in the log and the read problems ("PDF
  // reader"); `module` is the kit's, for a document too large for memory.
  KitTextFilter(const char* reader, kits::KitModule module) : reader_(reader), module_(module) {}

  // The document's text into `text` (empty on entry), or the kit's failure.
  virtual kits::KitError ReadText(kits::Bytes document, std::string& text) = 0;

 private:
  const char* reader_;
  kits::KitModule module_;
  std::string text_;
  std::size_t readPosition_ = 0;
};

}  // namespace quorvan
