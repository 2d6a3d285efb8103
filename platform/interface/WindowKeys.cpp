#include "WindowKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "AppDefs.h"
#include "BApplication.h"
#include "BMessage.h"
#include "GuiThread.h"
#include "WindowWidget.h"

namespace {

// The modifiers a key was pressed with, as a shortcut names them.
Qt::KeyboardModifiers ShortcutModifiers(const QKeyEvent* key) {
    return key->modifiers() & ~Qt::KeypadModifier;
}

// The window's menu bar that the user sees, if it has one.
QMenuBar* VisibleMenuBar(WindowWidget* window) {
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->window() == window && bar->isVisibleTo(window) && bar->isEnabled()) return bar;
    return nullptr;
}

// Whether an enabled item of menu (a bar or a menu), or of an enabled menu inside it, has this
// shortcut; Qt will choose it once the focused widget does not claim the key for itself.
bool HasShortcut(const QWidget* menu, const QKeySequence& shortcut) {
    for (QAction* action : menu->actions()) {
        if (!action->isEnabled() || !action->isVisible() || action->isSeparator()) continue;
        if (QMenu* submenu = action->menu()) {
            if (submenu->isEnabled() && HasShortcut(submenu, shortcut)) return true;
        } else if (action->shortcut() == shortcut) {
            return true;
        }
    }
    return false;
}

// Opens the bar's first menu with its first item lit, as the bar does when Alt and Down open it.
void OpenFirstMenu(QMenuBar* bar) {
    for (QAction* action : bar->actions()) {
        if (!action->isEnabled() || !action->isVisible() || action->isSeparator()) continue;
        bar->setActiveAction(action);
        QMenu* menu = action->menu();
        if (menu == nullptr || !menu->isVisible()) return;
        for (QAction* item : menu->actions()) {
            if (item->isEnabled() && item->isVisible() && !item->isSeparator()) {
                menu->setActiveAction(item);
                break;
            }
        }
        return;
    }
}

// An application-wide filter sees each key before the widget with the focus does: the shortcut
// override Qt asks the focused widget for first, then the key press itself, which comes only
// once no shortcut took the key.
class KeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Popup menus and the toolkit's own windows keep their keys.
        auto* window = widget != nullptr ? dynamic_cast<WindowWidget*>(widget->window()) : nullptr;
        if (window == nullptr) return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Left unanswered, the override lets Qt try the window's shortcuts next; no widget
            // of the window hears of it, and so none can claim the key for itself.
            return _MenuClaims(window, key);
        }
        if (key->isAutoRepeat()) return QObject::eventFilter(watched, event);
        if (key->key() == Qt::Key_F10 && ShortcutModifiers(key) == Qt::NoModifier) {
            QMenuBar* bar = VisibleMenuBar(window);
            if (bar == nullptr) return QObject::eventFilter(watched, event);
            OpenFirstMenu(bar);
            return true;
        }
        const bool control = ShortcutModifiers(key) == Qt::ControlModifier;
        if (!control || (key->key() != Qt::Key_Q && key->key() != Qt::Key_W))
            return QObject::eventFilter(watched, event);
        BMessage request(B_QUIT_REQUESTED);
        if (key->key() == Qt::Key_W)
            window->Post(&request);
        else if (be_app != nullptr)
            be_app->PostMessage(&request);
        return true;
    }

private:
    // Menu shortcuts always hold Ctrl; other keys are not worth a look through the menus.
    static bool _MenuClaims(WindowWidget* window, const QKeyEvent* key) {
        const Qt::KeyboardModifiers modifiers = ShortcutModifiers(key);
        if ((modifiers & Qt::ControlModifier) == 0) return false;
        QMenuBar* bar = VisibleMenuBar(window);
        return bar != nullptr &&
               HasShortcut(bar, QKeySequence(QKeyCombination(modifiers, Qt::Key(key->key()))));
    }
};

}  // namespace

void WindowKeys::Install() {
    QB_ASSERT_GUI_THREAD("WindowKeys::Install");
    auto* filter = new KeyFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}
