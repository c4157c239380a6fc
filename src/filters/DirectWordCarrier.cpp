// The in-process carrier of the word-processor kit (see WordCarrier.h).

#include <map>
#include <string>

#include "filters/WordCarrier.h"
#include "kits/common/KitError.h"
#include "kits/wordproc/WordDocument.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorvan {

namespace {

namespace wp = word_protocol;

// Reads the caller's open file through its descriptor; the caller closes it.
class DescriptorSource : public kits::ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}
  long long Read(void* buffer, std::size_t size) override {
    constexpr std::size_t kMaxChunk = 1u << 20;
    if (size > kMaxChunk) size = kMaxChunk;
#ifdef _WIN32
    return ::_read(fd_, buffer, static_cast<unsigned>(size));
#else
    return ::read(fd_, buffer, size);
#endif
  }

 private:
  int fd_;
};

class DirectWordCarrier : public WordCarrier {
 public:
  std::uintptr_t CreateControl(std::uintptr_t, std::int32_t, const ControlRect&) override {
    // One control per carrier; its handle only has to be non-zero.
    created_ = true;
    return kControl;
  }

  std::intptr_t Send(std::uintptr_t control, std::uint32_t message, std::uintptr_t,
                     WordBlock* block) override {
    if (!created_ || control != kControl) return 0;
    switch (message) {
      case wp::kMsgSetup: return 0;
      case wp::kMsgLoad: return block != nullptr && LoadFrom(*block) ? 1 : 0;
      case wp::kMsgSaveText: return block != nullptr && SaveTo(*block) ? 1 : 0;
      default: return 0;
    }
  }

  std::uint32_t LastError() override { return lastError_; }

  const char* Lock(std::uint32_t handle) override {
    auto it = blocks_.find(handle);
    return it == blocks_.end() ? nullptr : it->second.c_str();
  }
  void Unlock(std::uint32_t) override {}
  void Free(std::uint32_t handle) override { blocks_.erase(handle); }

 private:
  static constexpr std::uintptr_t kControl = 1;

  bool LoadFrom(const WordBlock& block) {
    loaded_ = false;
    document_.Clear();
    if (wp::Get16(block, wp::kBlockTag) != wp::kTag ||
        wp::Get16(block, wp::kBlockFormat) != wp::kFormatLoad) {
      lastError_ = QUORVAN_KIT_FAIL(UnknownFormat).InModule(kits::KitModule::Input).Code();
      return false;
    }
    const std::uint32_t file = wp::Get32(block, wp::kBlockFile);
    if (file == wp::kNoFile || file > 0x7FFFFFFFu) {
      lastError_ = QUORVAN_KIT_FAIL(FileRead).InModule(kits::KitModule::Input).Code();
      return false;
    }
    DescriptorSource source(static_cast<int>(file));
    const kits::KitError error = document_.Load(source);
    lastError_ = error.Code();
    loaded_ = error.Ok();
    return loaded_;
  }

  bool SaveTo(WordBlock& block) {
    if (!loaded_ || wp::Get16(block, wp::kBlockTag) != wp::kTag ||
        wp::Get16(block, wp::kBlockFormat) != wp::kFormatText ||
        wp::Get32(block, wp::kBlockFile) != wp::kNoFile) {
      return false;
    }
    if (++nextHandle_ == 0) ++nextHandle_;  // 0 means "no block"
    blocks_[nextHandle_] = document_.Text();
    wp::Put32(block, wp::kBlockMemory, nextHandle_);
    return true;
  }

  bool created_ = false;
  bool loaded_ = false;
  kits::WordDocument document_;
  std::uint32_t lastError_ = 0;
  std::uint32_t nextHandle_ = 0;
  std::map<std::uint32_t, std::string> blocks_;
};

}  // namespace

std::unique_ptr<WordCarrier> MakeDirectWordCarrier() {
  return std::make_unique<DirectWordCarrier>();
}

}  // namespace quorvan
