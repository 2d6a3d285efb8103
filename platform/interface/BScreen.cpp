#include "BScreen.h"

#include <QGuiApplication>
#include <QScreen>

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
        if (index >= screens.size()) return BRect();
        return RectFromQt(screens[index]->geometry());
    });
}
