// What the GUI thread paints for one view: the view colour, the view bitmap and the drawing
// recorded by the view's last Draw, all in view coordinates. Made in the window thread, then
// immutable and handed to the GUI thread through GuiThread::Post.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BFont.h"
#include "BRect.h"
#include "BitmapPixels.h"
#include "GraphicsDefs.h"
#include "InterfaceDefs.h"

struct PictureOp {
    enum Kind { kFillRect, kStrokeRect, kStrokeLine, kDrawString, kDrawBitmap };
    Kind kind = kFillRect;
    BRect rect;         // the shape; the destination of a bitmap
    BRect source;       // the bitmap's source rectangle
    BPoint start, end;  // a line; the baseline start of a string
    rgb_color high, low;
    pattern fill = B_SOLID_HIGH;
    drawing_mode mode = B_OP_COPY;
    float penSize = 1;
    std::string text;
    BFont font;
    std::shared_ptr<const BitmapPixels> bitmap;
};

struct ViewPaint {
    rgb_color viewColor = {255, 255, 255, 255};
    BPoint origin;                // the bounds' left-top corner
    float width = 0, height = 0;  // the bounds' Width() and Height()
    std::shared_ptr<const BitmapPixels> viewBitmap;
    BRect viewBitmapSource, viewBitmapDestination;
    uint32 viewBitmapOptions = 0;
    std::vector<PictureOp> ops;
};
