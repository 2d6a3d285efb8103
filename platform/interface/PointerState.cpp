#include "PointerState.h"

#include <QApplication>
#include <QMouseEvent>
#include <mutex>

#include "GuiThread.h"
#include "InterfaceDefs.h"

namespace {

struct State {
    std::mutex mutex;
    BPoint where;
    uint32 buttons = 0;
};

State& TheState() {
    static State* state = new State;
    return *state;
}

uint32 ButtonsFromQt(Qt::MouseButtons buttons) {
    uint32 result = 0;
    if (buttons & Qt::LeftButton) result |= B_PRIMARY_MOUSE_BUTTON;
    if (buttons & Qt::RightButton) result |= B_SECONDARY_MOUSE_BUTTON;
    if (buttons & Qt::MiddleButton) result |= B_TERTIARY_MOUSE_BUTTON;
    return result;
}

class Recorder : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                // Each event reaches the filter once per widget it propagates to; the window
                // receives it first, and all carry the same global position.
                QPointF global = mouse->globalPosition();
                PointerState::Set(BPoint(float(global.x()), float(global.y())),
                                  ButtonsFromQt(mouse->buttons()));
                break;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void PointerState::Install() {
    QB_ASSERT_GUI_THREAD("PointerState::Install");
    auto* recorder = new Recorder(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(recorder);
}

void PointerState::Get(BPoint* screenWhere, uint32* buttons) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (screenWhere != nullptr) *screenWhere = state.where;
    if (buttons != nullptr) *buttons = state.buttons;
}

void PointerState::Set(BPoint screenWhere, uint32 buttons) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.where = screenWhere;
    state.buttons = buttons;
}
