#pragma once
// The conversions between the automation seam's values and VARIANTs, one
// copy for both sides of the seam: the client side that wraps a server's
// IDispatch (StartAutomationServer) and objects of ours served to COM
// clients through an IDispatch of their own (the stand-in spreadsheet
// application that the Windows tests register).
//
// Windows only. Used on the thread that owns the VARIANTs.

#include <windows.h>
#include <oaidl.h>

#include <memory>

#include "platform/Automation.h"

namespace quorvan::platform {

// Keeps COM initialised on the thread that started a server while any
// object of that server lives.
class Apartment;

// Fills `out` (initialised and empty) from `in`. False for objects, for
// kinds the seam does not carry as plain values and when a string cannot be
// allocated; `out` then stays empty.
bool ToVariant(const AutoValue& in, VARIANT& out);

// The seam's value of `in` (not by reference). A dispatch interface becomes
// an object holding its own reference and `apartment` (none where the caller
// keeps COM initialised itself); kinds the seam has no value for are turned
// into a string by the runtime's conversion now, else arrive as Unsupported.
AutoValue FromVariant(const VARIANT& in, const std::shared_ptr<Apartment>& apartment = nullptr);

}  // namespace quorvan::platform
