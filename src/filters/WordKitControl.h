#pragma once
// What the word-processor kit's text control does with the protocol's
// messages, whichever carrier brings them: the load message loads the
// document from the classic file handle in the load block (the kit reads the
// whole file; the caller closes it), the save message checks the save block
// and yields the loaded document's text, which the carrier puts into a
// memory block of its kind and whose handle it writes into the block. The
// error word of the last failed load is kept for the "last error" call.
//
// One object per control; used on the control's thread only.

#include <cstdint>
#include <string>

#include "filters/WordCarrier.h"
#include "kits/wordproc/WordDocument.h"

namespace quorvan {

class WordKitControl {
 public:
  // Message 2048: true when the document is loaded.
  bool Load(const WordBlock& block);
  // Message 2049: the text to save, or null when the block is not a save
  // block or no document is loaded.
  const std::string* TextToSave(const WordBlock& block) const;
  // The error word of the last failed load (0 before any failure).
  std::uint32_t lastError() const { return lastError_; }

 private:
  kits::WordDocument document_;
  bool loaded_ = false;
  std::uint32_t lastError_ = 0;
};

}  // namespace quorvan
