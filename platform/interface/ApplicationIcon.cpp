/*
 * Turns bitmaps into one multi-size window icon, copying pixels on the calling thread and building
 * the icon on the GUI thread.
 */
#include "ApplicationIcon.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstring>
#include <vector>

#include "BBitmap.h"
#include "BitmapPixels.h"
#include "GuiThread.h"

status_t ApplicationIcon::Set(const BBitmap* const* bitmaps, int32 count) {
    if (bitmaps == nullptr || count <= 0) return B_BAD_VALUE;
    // Images are plain values any thread may make; pixmaps and icons belong to the GUI thread.
    std::vector<QImage> images;
    // Every bitmap is checked before anything is posted, so one bad entry leaves the icon
    // untouched.
    for (int32 i = 0; i < count; ++i) {
        if (bitmaps[i] == nullptr || !bitmaps[i]->IsValid()) return B_BAD_VALUE;
        std::shared_ptr<const BitmapPixels> pixels = bitmaps[i]->_Pixels();
        QImage image(pixels->width, pixels->height, QImage::Format_ARGB32);
        for (int32 y = 0; y < pixels->height; ++y)
            memcpy(image.scanLine(y), pixels->argb.data() + size_t(y) * size_t(pixels->width),
                   size_t(pixels->width) * 4);
        images.push_back(std::move(image));
    }
    // The images move into the closure, so the caller may delete its bitmaps at once. B_OK means
    // the change is queued, not yet visible.
    GuiThread::Post([images = std::move(images)] {
        QIcon icon;
        for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
        QApplication::setWindowIcon(icon);
    });
    return B_OK;
}

void ApplicationIcon::SetWhenShown(std::function<void()> set) {
    GuiThread::AfterFirstWindow(std::move(set));
}
