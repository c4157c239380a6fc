/*
 * Serves the load and save-as-text messages of the word-processor protocol on a WordDocument. Load
 * checks the block's tag and format, reads the document through the caller's classic file handle
 * and remembers whether that worked. TextToSave hands out the loaded text only for a matching save
 * block. A failed load stores its kit error word in lastError_ and leaves no document for
 * TextToSave.
 */
#include "filters/WordKitControl.h"

#include "kits/common/KitError.h"
#include "platform/ClassicFile.h"

namespace quorvan {

namespace {

namespace wp = word_protocol;

// Reads the caller's open file through its classic handle; the caller closes it.
class ClassicFileSource : public kits::ByteSource {
 public:
  explicit ClassicFileSource(std::uint32_t file) : file_(file) {}
  long long Read(void* buffer, std::size_t size) override {
    // Each call reads at most 1 MiB (1 << 20 bytes), whatever size is asked for.
    constexpr std::size_t kMaxChunk = 1u << 20;
    return platform::ReadClassicFile(file_, buffer, size > kMaxChunk ? kMaxChunk : size);
  }

 private:
  std::uint32_t file_;
};

}  // namespace

bool WordKitControl::Load(const WordBlock& block) {
  // Reset before any check, so a failed load never leaves an earlier document's text to be saved.
  loaded_ = false;
  document_.Clear();
  if (wp::Get16(block, wp::kBlockTag) != wp::kTag ||
      wp::Get16(block, wp::kBlockFormat) != wp::kFormatLoad) {
    lastError_ = QUORVAN_KIT_FAIL(UnknownFormat).InModule(kits::KitModule::Input).Code();
    return false;
  }
  const std::uint32_t file = wp::Get32(block, wp::kBlockFile);
  if (file == wp::kNoFile) {
    lastError_ = QUORVAN_KIT_FAIL(FileRead).InModule(kits::KitModule::Input).Code();
    return false;
  }
  ClassicFileSource source(file);
  const kits::KitError error = document_.Load(source);
  if (!error.Ok()) lastError_ = error.Code();
  loaded_ = error.Ok();
  return loaded_;
}

const std::string* WordKitControl::TextToSave(const WordBlock& block) const {
  if (!loaded_ || wp::Get16(block, wp::kBlockTag) != wp::kTag ||
      wp::Get16(block, wp::kBlockFormat) != wp::kFormatText ||
      wp::Get32(block, wp::kBlockFile) != wp::kNoFile) {
    return nullptr;
  }
  return &document_.Text();
}

}  // namespace quorvan
