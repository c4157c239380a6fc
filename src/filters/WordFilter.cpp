/*
 * Drives the word-processor kit through a WordCarrier. The constructor creates the kit's control.
 * Open releases any earlier text, opens the document file and calls Convert. Convert sends a load
 * message carrying the file handle, then a save-as-text message whose reply names a memory block.
 * That block stays locked while Read hands out its text, and Close unlocks and frees it. Every
 * failure ends as a read problem plus a log line, and a scope guard closes the file handle when
 * Open returns, however Convert ends.
 */
#include "filters/WordFilter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "filters/TextFilter.h"
#include "kits/common/KitError.h"
#include "platform/ClassicFile.h"

namespace quorvan {

namespace {

namespace wp = word_protocol;

// How the problems of this filter name their reader.
constexpr const char* kReader = "word-processor reader: ";

// Closes the document file however Open leaves.
class FileCloser {
 public:
  explicit FileCloser(std::uint32_t file) : file_(file) {}
  ~FileCloser() { platform::CloseClassicFile(file_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  std::uint32_t file_;
};

}  // namespace

// Module comes from bits 16-23 of the word, Group from bits 24-31 and Location from the low 16
// bits: 0x12034567 gives Module:3 Group:12 Location:4567. Text longer than the 96-byte buffer is
// cut short by snprintf.
std::string KitReadFailureMessage(std::uint32_t errorWord, const char* reader) {
  char message[96];
  std::snprintf(message, sizeof message, "%s unable to read file (Module:%d Group:%x Location:%x)",
                reader, static_cast<int>((errorWord >> 16) & 0xFF),
                static_cast<unsigned>((errorWord >> 24) & 0xFF),
                static_cast<unsigned>(errorWord & 0xFFFF));
  return message;
}

WordFilter::WordFilter(std::uintptr_t hostWindow, std::unique_ptr<WordCarrier> carrier)
    : carrier_(std::move(carrier)), hostWindow_(hostWindow) {
  // Without a carrier control_ stays 0, so every Open reports the reader as not available.
  if (!carrier_) return;
  control_ = carrier_->CreateControl(hostWindow_, wp::kControlId, wp::kControlRect);
  if (control_ != 0) carrier_->Send(control_, wp::kMsgSetup, 3, nullptr);
}

WordFilter::~WordFilter() { Close(); }

std::int32_t WordFilter::Open(const char* path, std::uint32_t, std::uint32_t) {
  // Releases the previous document's text block first, so one filter can serve document after
  // document.
  Close();
  SetReadProblem({});
  if (path == nullptr) return 0;
  if (control_ == 0) {
    SetReadProblem(std::string(kReader) + "the reader is not available");
    return 0;
  }

  const std::uint32_t file = OpenDocumentFile(path, kReader);
  if (file == platform::kNoClassicFile) return 0;
  FileCloser closer(file);
  try {
    Convert(path, file);
  } catch (...) {
    // Whatever the carrier or the kit threw, this document has no text.
    Close();
    Log(path, "A fatal error occured in TXFilter during conversion.");
    SetReadProblem(std::string(kReader) + "it failed while converting the document");
  }
  return 0;
}

void WordFilter::Convert(const char* path, std::uint32_t fileHandle) {
  WordBlock load{};
  wp::Put16(load, wp::kBlockTag, wp::kTag);
  wp::Put32(load, wp::kBlockFile, fileHandle);
  wp::Put16(load, wp::kBlockFormat, wp::kFormatLoad);
  if (carrier_->Send(control_, wp::kMsgLoad, 0, &load) == 0) {
    const std::uint32_t errorWord = carrier_->LastError();
    Log(path, KitReadFailureMessage(errorWord).c_str());
    const std::string reason = kits::DescribeKitError(kits::KitError::FromCode(errorWord));
    SetReadProblem(kReader + (reason.empty() ? "it could not load the document" : reason));
    return;
  }

  WordBlock save{};
  wp::Put16(save, wp::kBlockTag, wp::kTag);
  wp::Put32(save, wp::kBlockFile, wp::kNoFile);
  wp::Put16(save, wp::kBlockFormat, wp::kFormatText);
  if (carrier_->Send(control_, wp::kMsgSaveText, 0, &save) == 0) {
    Log(path, "Unable to retrieve text from TXFilter");
    SetReadProblem(std::string(kReader) + "it could not give the document's text");
    return;
  }

  const std::uint32_t block = wp::Get32(save, wp::kBlockMemory);
  if (block == 0) return;
  // Recorded before Lock so that, if Lock throws, Open's handler still frees the block through
  // Close.
  textBlock_ = block;
  const char* text = carrier_->Lock(block);
  if (text == nullptr) {
    carrier_->Free(block);
    textBlock_ = 0;
    return;
  }
  text_ = text;
  // strlen needs the kit's text to end in a NUL; readPosition_ makes the next Read start at its
  // first byte.
  textLength_ = static_cast<std::uint32_t>(std::strlen(text));
  readPosition_ = 0;
}

void WordFilter::Close() {
  if (textBlock_ == 0) return;
  // text_ is null here only when Lock threw, and then the block was never locked, so it is only
  // freed.
  if (text_ != nullptr) carrier_->Unlock(textBlock_);
  carrier_->Free(textBlock_);
  textBlock_ = 0;
  text_ = nullptr;
  textLength_ = 0;
  readPosition_ = 0;
}

std::int32_t WordFilter::Read(char* buffer, std::int32_t maxBytes) {
  return ReadHeldText(text_, textLength_, readPosition_, buffer, maxBytes);
}

}  // namespace quorvan
