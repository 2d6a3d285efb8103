#include "WindowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "AppDefs.h"
#include "BApplication.h"
#include "BMessage.h"
#include "GuiThread.h"
#include "WindowWidget.h"

namespace {

// An application-wide filter sees each key press before the widget with the focus does, and
// only once no shortcut took it.
class KeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool control = (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
        if (widget == nullptr || !control || key->isAutoRepeat() ||
            (key->key() != Qt::Key_Q && key->key() != Qt::Key_W))
            return QObject::eventFilter(watched, event);
        // Popup menus and the toolkit's own windows keep their keys.
        auto* window = dynamic_cast<WindowWidget*>(widget->window());
        if (window == nullptr) return QObject::eventFilter(watched, event);
        BMessage request(B_QUIT_REQUESTED);
        if (key->key() == Qt::Key_W)
            window->Post(&request);
        else if (be_app != nullptr)
            be_app->PostMessage(&request);
        return true;
    }
};

}  // namespace

void WindowKeys::Install() {
    QB_ASSERT_GUI_THREAD("WindowKeys::Install");
    auto* filter = new KeyFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}
