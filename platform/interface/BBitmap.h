// An image in memory: pixels in one of the color_space layouts, indexed by (x, y) of its bounds.
// A bitmap is a value of the thread that owns it; drawing it copies its pixels, so it may change
// or go afterwards.
#pragma once

#include <memory>
#include <vector>

#include "BRect.h"
#include "GraphicsDefs.h"
#include "SupportDefs.h"

struct BitmapPixels;

// The system colour map (our own 256 colours: a 6 x 6 x 6 colour cube, 39 greys, and the
// transparent index 255). Any thread may read it.
const color_map* system_colors();

class BBitmap {
public:
    // A bitmap of bounds' size (bounds.IntegerWidth() + 1 by IntegerHeight() + 1 pixels), all
    // bytes zero. acceptsViews and needsContiguous are accepted and change nothing.
    BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews = false,
            bool needsContiguous = false);
    BBitmap(const BBitmap& other);
    BBitmap& operator=(const BBitmap& other);
    virtual ~BBitmap();

    // B_OK, or B_BAD_VALUE for empty bounds or an unknown colour space.
    status_t InitCheck() const;
    bool IsValid() const;
    BRect Bounds() const;
    color_space ColorSpace() const;
    void* Bits();
    const void* Bits() const;
    int32 BitsLength() const;
    int32 BytesPerRow() const;

    // Copies length bytes of data into the bitmap's bits, starting offset bytes in. Data in
    // B_CMAP8 goes as it is into a B_CMAP8 bitmap and is converted through the system colour
    // map into a B_RGB32 or B_RGBA32 one, one byte per pixel in row order; data in B_RGB32 or
    // B_RGBA32 goes as it is into either of those. Anything that would not fit is cut off.
    void SetBits(const void* data, int32 length, int32 offset, color_space colorSpace);

    // The pixels as non-premultiplied 32-bit ARGB, transparent pixels with alpha 0.
    std::shared_ptr<const BitmapPixels> _Pixels() const;

private:
    BRect fBounds;
    color_space fColorSpace;
    int32 fBytesPerRow = 0;
    std::vector<uint8> fBits;
    status_t fInitStatus = B_NO_INIT;
};
