// The pixels of a bitmap as 32-bit ARGB words (0xAARRGGBB, not premultiplied), width by height,
// row after row. Immutable once made, so threads may share one through a shared_ptr.
#pragma once

#include <vector>

#include "SupportDefs.h"

struct BitmapPixels {
    int32 width = 0;
    int32 height = 0;
    std::vector<uint32> argb;
};
