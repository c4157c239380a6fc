#pragma once
// The word-processor kit's text control as a real window, and the carrier
// that speaks the kit's protocol to it with window messages.
//
// The control is a window class of this library ("QuorvanWordControl"),
// registered on first use; each control window owns one WordKitControl.
// Message 1172 is accepted and needs nothing; 2048 loads the document whose
// classic file handle is in the load block (lParam: the block's address);
// 2049 saves the text into a movable GlobalAlloc block and writes that
// block's number into the save block. A 32-bit block field cannot hold a
// 64-bit memory handle, so the number is an entry of the library's table of
// text blocks, through which the carrier locks (GlobalLock), unlocks and
// frees (GlobalFree) the real handle. The error word of the last failed
// load is the library's "last error".
//
// Thread notes: the control, its messages, the table and the carrier belong
// to the thread that runs the index run (the dialog's); SendMessage from it
// is a direct call. The table is locked all the same, since nothing stops
// two apartments from each running a dialog.

#include <memory>

#include "filters/WordCarrier.h"

namespace quorvan::component {

// The carrier: CreateControl makes a child window of the control class
// under the given parent (none without a parent window), Send is
// SendMessageA with the block's address as lParam.
std::unique_ptr<WordCarrier> MakeWindowWordCarrier();

}  // namespace quorvan::component
