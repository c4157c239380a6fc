// The in-process carrier of the word-processor kit (see WordCarrier.h).

#include <map>
#include <string>

#include "filters/WordCarrier.h"
#include "filters/WordKitControl.h"

namespace quorvan {

namespace {

namespace wp = word_protocol;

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
      case wp::kMsgLoad: return block != nullptr && control_.Load(*block) ? 1 : 0;
      case wp::kMsgSaveText: return block != nullptr && SaveTo(*block) ? 1 : 0;
      default: return 0;
    }
  }

  std::uint32_t LastError() override { return control_.lastError(); }

  const char* Lock(std::uint32_t handle) override {
    auto it = blocks_.find(handle);
    return it == blocks_.end() ? nullptr : it->second.c_str();
  }
  void Unlock(std::uint32_t) override {}
  void Free(std::uint32_t handle) override { blocks_.erase(handle); }
  // Everything it uses is its own: the control object and its blocks.
  bool RunsOnAnyThread() const override { return true; }

 private:
  static constexpr std::uintptr_t kControl = 1;

  bool SaveTo(WordBlock& block) {
    const std::string* text = control_.TextToSave(block);
    if (text == nullptr) return false;
    if (++nextHandle_ == 0) ++nextHandle_;  // 0 means "no block"
    blocks_[nextHandle_] = *text;
    wp::Put32(block, wp::kBlockMemory, nextHandle_);
    return true;
  }

  bool created_ = false;
  WordKitControl control_;
  std::uint32_t nextHandle_ = 0;
  std::map<std::uint32_t, std::string> blocks_;
};

}  // namespace

std::unique_ptr<WordCarrier> MakeDirectWordCarrier() {
  return std::make_unique<DirectWordCarrier>();
}

}  // namespace quorvan
