/*
 * Resolves a screen to an index in Qt's screen list and answers questions about it. Both
 * constructors settle the index and its validity on the GUI thread, and the later calls test that
 * validity before they go there again. Only plain values, or a widget pointer, travel into the GUI
 * thread calls. The screen object itself is not kept, so Frame looks it up afresh each time.
 */
#include "BScreen.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "BWindow.h"
#include "GuiThread.h"
#include "QtConvert.h"
#include "WindowWidget.h"

BScreen::BScreen(screen_id id) : fIndex(id.id) {
    fValid = GuiThread::Call(
        [index = fIndex] { return index >= 0 && index < QGuiApplication::screens().size(); });
}

BScreen::BScreen(BWindow* window) {
    if (window == nullptr) return;
    if (!window->_WidgetsMade()) {
        // As Qt places a window not yet made: on the screen under its middle, else the first.
        const BRect frame = window->Frame();
        const QPoint middle(int((frame.left + frame.right) / 2),
                            int((frame.top + frame.bottom) / 2));
        fIndex = GuiThread::Call([middle] {
            // screenAt gives null when the middle lies on no screen, and index 0 then stands for
            // the first one.
            QScreen* screen = QGuiApplication::screenAt(middle);
            return screen != nullptr ? int32(QGuiApplication::screens().indexOf(screen)) : 0;
        });
        fValid = fIndex >= 0 && fIndex < 0x7fffffff;
        return;
    }
    WindowWidget* widget = window->_Widget();
    fIndex = GuiThread::Call([widget] {
        QScreen* screen = widget->screen();
        return int32(QGuiApplication::screens().indexOf(screen));
    });
    fValid = fIndex >= 0;
}

bool BScreen::IsValid() const { return fValid; }

BRect BScreen::Frame() const {
    if (!fValid) return BRect();
    return GuiThread::Call([index = fIndex] {
        QList<QScreen*> screens = QGuiApplication::screens();
        // The list may have shrunk since construction, so the upper bound is tested again; fValid
        // already rules out a negative index.
        if (index >= screens.size()) return BRect();
        return RectFromQt(screens[index]->geometry());
    });
}

BWindow* BScreen::WindowAt(BPoint point) const {
    if (!fValid) return nullptr;
    // Floor, not a plain cast, keeps negative coordinates in the right pixel: -0.5 belongs to
    // pixel -1, while int(-0.5) would give 0.
    QPoint where(int(std::floor(point.x)), int(std::floor(point.y)));
    return GuiThread::Call([where]() -> BWindow* {
        // The window system knows the stacking order; on X it is asked through the server.
        QWindow* front = QGuiApplication::topLevelAt(where);
        if (front == nullptr) return nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() != front) continue;
            // A top-level widget of another kind in front yields null; the search does not go on
            // to a window beneath it.
            auto* window = dynamic_cast<WindowWidget*>(widget);
            return window != nullptr ? window->Window() : nullptr;
        }
        return nullptr;
    });
}
