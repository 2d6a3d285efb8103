// What-codes the platform itself sends or understands.
#pragma once

#include "SupportDefs.h"

constexpr uint32 B_QUIT_REQUESTED = FourCC("_QRQ");
constexpr uint32 B_ABOUT_REQUESTED = FourCC("_ABR");
constexpr uint32 B_READY_TO_RUN = FourCC("_RTR");
constexpr uint32 B_NO_REPLY = FourCC("_NRP");
constexpr uint32 B_REPLY = FourCC("_RPL");
constexpr uint32 B_MESSAGE_NOT_UNDERSTOOD = FourCC("_MNU");
// Posted to a single-launch application when the program is started again while it runs.
constexpr uint32 B_SILENT_RELAUNCH = FourCC("AREL");
constexpr uint32 B_GET_PROPERTY = FourCC("PGET");
constexpr uint32 B_SET_PROPERTY = FourCC("PSET");

// Specifier kinds carried by scripting requests.
constexpr int32 B_NO_SPECIFIER = 0;
constexpr int32 B_DIRECT_SPECIFIER = 1;
constexpr int32 B_INDEX_SPECIFIER = 2;
constexpr int32 B_REVERSE_INDEX_SPECIFIER = 3;
constexpr int32 B_RANGE_SPECIFIER = 4;
constexpr int32 B_REVERSE_RANGE_SPECIFIER = 5;
constexpr int32 B_NAME_SPECIFIER = 6;

// Interface events: what the user does to windows and views, posted by the GUI thread to the
// window's looper (and handled there by BWindow::DispatchMessage).
constexpr uint32 B_MOUSE_DOWN = FourCC("_MDN");
constexpr uint32 B_MOUSE_UP = FourCC("_MUP");
constexpr uint32 B_MOUSE_MOVED = FourCC("_MMV");
constexpr uint32 B_KEY_DOWN = FourCC("_KYD");
constexpr uint32 B_WINDOW_ACTIVATED = FourCC("_ACT");
// "where" point: the content's new left-top corner in screen coordinates.
constexpr uint32 B_WINDOW_MOVED = FourCC("_WMV");
// "width", "height" floats: the new Bounds().Width() and Height().
constexpr uint32 B_WINDOW_RESIZED = FourCC("_WRS");
constexpr uint32 B_VIEW_MOVED = FourCC("_VMV");
constexpr uint32 B_VIEW_RESIZED = FourCC("_VRS");
constexpr uint32 B_PULSE = FourCC("_PUL");
// What a control sends when it has no message of its own.
constexpr uint32 B_CONTROL_INVOKED = FourCC("CIVK");
