#pragma once
// How the word-processor filter talks to the word-processor kit: the calls of
// the kit's text control protocol (create the control, send it a message
// with a 48-byte parameter block, ask for the last error, lock and free the
// memory block that receives the text). WordFilter speaks only this
// interface, so the same filter can drive the kit through real window
// messages (Windows) or by calling it directly (DirectWordCarrier).
//
// Handles are opaque values: a window or control handle, a document file
// handle (32-bit, in the load block: platform::OpenClassicFile's), a memory block handle (32-bit,
// written by the kit into the save block). Used on one thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "base/LittleEndian.h"

namespace quorvan {

// The control's rectangle in its parent, in pixels.
struct ControlRect {
  std::int32_t left, top, right, bottom;
};

// The load and save parameter block: 48 bytes, packed, little-endian.
using WordBlock = std::array<unsigned char, 48>;

namespace word_protocol {
inline constexpr std::int32_t kControlId = 200;
inline constexpr ControlRect kControlRect{0, 0, 800, 600};
inline constexpr std::uint32_t kMsgSetup = 1172;     // sent once after creation with 3, 0
inline constexpr std::uint32_t kMsgLoad = 2048;      // 0, load block
inline constexpr std::uint32_t kMsgSaveText = 2049;  // 0, save block
inline constexpr std::size_t kBlockTag = 0;          // 16-bit 1000
inline constexpr std::size_t kBlockFile = 2;         // 32-bit file handle or 0xFFFFFFFF
inline constexpr std::size_t kBlockMemory = 14;      // 32-bit memory block handle (set by the kit)
inline constexpr std::size_t kBlockFormat = 18;      // 16-bit 11 (load) or 4 (save as text)
inline constexpr std::uint16_t kTag = 1000;
inline constexpr std::uint16_t kFormatLoad = 11;
inline constexpr std::uint16_t kFormatText = 4;
inline constexpr std::uint32_t kNoFile = 0xFFFFFFFFu;

// Little-endian fields of a block.
inline void Put16(WordBlock& b, std::size_t at, std::uint16_t v) { StoreLe16(&b[at], v); }
inline void Put32(WordBlock& b, std::size_t at, std::uint32_t v) { StoreLe32(&b[at], v); }
inline std::uint16_t Get16(const WordBlock& b, std::size_t at) { return LoadLe16(&b[at]); }
inline std::uint32_t Get32(const WordBlock& b, std::size_t at) { return LoadLe32(&b[at]); }
}  // namespace word_protocol

class WordCarrier {
 public:
  virtual ~WordCarrier() = default;

  // Creates the kit's text control as a child of `parent`; its handle, or 0.
  virtual std::uintptr_t CreateControl(std::uintptr_t parent, std::int32_t id,
                                       const ControlRect& rect) = 0;
  // Sends `message` to `control` and waits for the reply. `block` is the
  // parameter block of the load and save messages (null for others).
  virtual std::intptr_t Send(std::uintptr_t control, std::uint32_t message, std::uintptr_t first,
                             WordBlock* block) = 0;
  // The error word of the kit's last failed operation.
  virtual std::uint32_t LastError() = 0;
  // The address of memory block `handle`'s bytes (NUL-terminated text), or
  // null when it cannot be locked.
  virtual const char* Lock(std::uint32_t handle) = 0;
  virtual void Unlock(std::uint32_t handle) = 0;
  virtual void Free(std::uint32_t handle) = 0;
  // Whether the carrier may be used on a thread other than its maker's (one
  // thread at a time): true for the in-process kit, false for a window's.
  virtual bool RunsOnAnyThread() const { return false; }
};

// The carrier that runs the portable word-processor kit in-process: the
// control is an object of this carrier, the load message loads the document
// from the file handle in the block (the caller's file, opened with
// platform::OpenClassicFile), the save message puts the text into a memory block the carrier
// owns and writes its handle into the block.
std::unique_ptr<WordCarrier> MakeDirectWordCarrier();

}  // namespace quorvan
