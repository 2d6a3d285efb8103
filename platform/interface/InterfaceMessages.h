// What-codes and field names private to the interface layer: messages the GUI thread and the
// views post to a window for its own thread to handle.
#pragma once

#include "SupportDefs.h"

// Run the pending draws (posted once per batch of invalidations).
constexpr uint32 kMsgUpdateViews = FourCC("_qUP");
// A control widget's event: "event" (message) for the view in "_view".
constexpr uint32 kMsgWidgetEvent = FourCC("_qWE");

// A widget event for a view that Tab stops at: its widget took or lost the keyboard focus.
constexpr uint32 kMsgViewFocusChanged = FourCC("_qFC");

// The view an event is for (a pointer, checked against the window's views before use).
constexpr char kViewField[] = "_view";
constexpr char kEventField[] = "event";
