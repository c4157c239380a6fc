/*
 * Reads a whole document file into a string through a byte source over the file, hands the bytes
 * to the subclass's ReadText, and keeps the resulting text for Read to deliver from readPosition_.
 * Open calls Close first, so each document starts with empty text at position 0. Any failure,
 * including running out of memory, leaves the text empty, writes one log line and sets the read
 * problem. Every path of Open returns 0.
 */
#include "filters/KitTextFilter.h"

#include <cstring>
#include <new>

#include "base/ByteRuns.h"
#include "filters/WordFilter.h"
#include "kits/common/ByteSource.h"
#include "platform/ClassicFile.h"

namespace quorvan {

namespace {

// The document file as the kits' byte source; closes it when done.
class ClassicFileSource : public kits::ByteSource {
 public:
  explicit ClassicFileSource(std::uint32_t file) : file_(file) {}
  // The destructor closes the file, so the file's life ends with the source's scope in Open.
  ~ClassicFileSource() override { platform::CloseClassicFile(file_); }
  ClassicFileSource(const ClassicFileSource&) = delete;
  ClassicFileSource& operator=(const ClassicFileSource&) = delete;

  long long Read(void* buffer, std::size_t size) override {
    return platform::ReadClassicFile(file_, buffer, size);
  }

 private:
  std::uint32_t file_;
};

}  // namespace

std::int32_t KitTextFilter::Open(const char* path, std::uint32_t, std::uint32_t) {
  Close();
  SetReadProblem({});
  if (path == nullptr) return 0;
  // Used as the read problem's prefix and passed to OpenDocumentFile, e.g. "PDF reader: ".
  const std::string prefix = std::string(reader_) + ": ";
  const std::uint32_t file = OpenDocumentFile(path, prefix.c_str());
  if (file == platform::kNoClassicFile) return 0;
  kits::KitError failure;
  try {
    std::string bytes;
    {
      // The inner scope destroys the source, closing the file before the kit parses the bytes.
      ClassicFileSource source(file);
      failure = kits::ReadAll(source, kMaxFileBytes, bytes);
    }
    if (failure.Ok()) failure = ReadText(kits::Bytes(bytes.data(), bytes.size()), text_);
  } catch (const std::bad_alloc&) {
    // An allocation failure while buffering or parsing is reported as the kit's FileTooLarge step,
    // with this line as its location.
    failure = kits::KitError(module_, kits::KitStep::FileTooLarge, __LINE__);
  }
  if (failure.failed()) {
    // Text from a failed parse is dropped, so the document is indexed with no words.
    text_.clear();
    Log(path, KitReadFailureMessage(failure.Code(), reader_).c_str());
    SetReadProblem(prefix + kits::DescribeKitError(failure));
  }
  return 0;
}

void KitTextFilter::Close() {
  text_.clear();
  // Gives back the memory of a large document before the next one.
  text_.shrink_to_fit();
  readPosition_ = 0;
}

std::int32_t KitTextFilter::Read(char* buffer, std::int32_t maxBytes) {
  return ReadHeldText(text_.data(), text_.size(), readPosition_, buffer, maxBytes);
}

}  // namespace quorvan
