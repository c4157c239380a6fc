#pragma once
// The filter for word-processor documents ("@word"). It does not read their
// formats itself: it hands each document to the word-processor kit through a
// WordCarrier (load the open file, save the content as text into a memory
// block) and delivers that text, each byte below 0x20 as a blank.
//
// Every problem with a document ends in an empty text: Open returns 0 in all
// cases, so the document counts as indexed without words, and the filter log
// gets a line saying what failed (the kit's error word split into module,
// group and location when the kit cannot read the document). readProblem()
// says the same for the user, the kit's error word turned into words. The
// document file is closed before Open returns, on every path.
//
// Used on the thread of the index run only, unless its carrier runs on any
// thread (the in-process kit).

#include <cstdint>
#include <memory>

#include "filters/DocumentFilter.h"
#include "filters/WordCarrier.h"

namespace quorvan {

class WordFilter : public DocumentFilter {
 public:
  // Creates the kit's control as a child of `hostWindow` (an opaque window
  // handle; the direct carrier ignores it). A null carrier, or a control that
  // cannot be created, leaves every document with an empty text.
  explicit WordFilter(std::uintptr_t hostWindow,
                      std::unique_ptr<WordCarrier> carrier = MakeDirectWordCarrier());
  ~WordFilter() override;

  std::int32_t Open(const char* path, std::uint32_t sizeHigh, std::uint32_t sizeLow) override;
  void Close() override;
  std::int32_t Read(char* buffer, std::int32_t maxBytes) override;
  bool RunsOnAnyThread() const override { return carrier_ && carrier_->RunsOnAnyThread(); }

  bool HasControl() const { return control_ != 0; }

 private:
  // Loads, saves as text and locks; the file is closed by the caller.
  void Convert(const char* path, std::uint32_t fileHandle);

  std::unique_ptr<WordCarrier> carrier_;
  std::uint32_t textBlock_ = 0;
  const char* text_ = nullptr;
  std::uint32_t textLength_ = 0;
  std::size_t readPosition_ = 0;
  std::uintptr_t hostWindow_;
  std::uintptr_t control_ = 0;
};

// The filter log message for a kit error word that a kit cannot read a
// document with: "<reader> unable to read file (Module:%d Group:%x Location:%x)";
// the word-processor filter's reader is "TXFilter".
std::string KitReadFailureMessage(std::uint32_t errorWord, const char* reader = "TXFilter");

}  // namespace quorvan
