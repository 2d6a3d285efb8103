// How a rectangle follows its container's resize under a resizing mode (B_FOLLOW_*): used for
// child views and for view bitmaps. Plain arithmetic; any thread.
#pragma once

#include "BRect.h"
#include "SupportDefs.h"

// The rectangle after its container grew by dw and dh (negative when it shrank).
BRect FollowResize(BRect rect, uint32 resizingMode, float dw, float dh);
