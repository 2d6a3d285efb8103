/*
 * Turns what is on screen into PNG files: the calling thread checks its arguments, then waits
 * while the GUI thread grabs and writes, and a false answer becomes B_IO_ERROR.
 */
#include "WindowSnapshot.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "BAutolock.h"
#include "BWindow.h"
#include "GuiThread.h"
#include "WindowWidget.h"

status_t WindowSnapshot::SavePng(BWindow* window, const char* path) {
    if (window == nullptr || path == nullptr) return B_BAD_VALUE;
    {
        // The lock ends with this block, before the wait for the GUI thread below.
        BAutolock lock(window);
        if (!lock.IsLocked()) return B_BAD_VALUE;
        window->UpdateIfNeeded();
    }
    // Queued after the new pictures, so the grab paints them.
    WindowWidget* widget = window->_Widget();
    bool saved = GuiThread::Call(
        [widget, file = QString::fromUtf8(path)] { return widget->grab().save(file, "PNG"); });
    return saved ? B_OK : B_IO_ERROR;
}

status_t WindowSnapshot::SaveScreenPng(const char* path) {
    if (path == nullptr) return B_BAD_VALUE;
    bool saved = GuiThread::Call([file = QString::fromUtf8(path)] {
        QScreen* screen = QGuiApplication::primaryScreen();
        // Window 0 stands for the whole screen.
        return screen != nullptr && screen->grabWindow(0).save(file, "PNG");
    });
    return saved ? B_OK : B_IO_ERROR;
}
