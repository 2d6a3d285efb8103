/*
 * Keeps the mouse buttons in process-wide state that an event filter on the application writes and
 * any thread may read under a mutex. Install needs the application object to exist already. Get
 * asks the GUI thread for the position at the time of the call, so position and buttons may belong
 * to slightly different moments.
 */
#include "PointerState.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <mutex>

#include "GuiThread.h"
#include "InterfaceDefs.h"

namespace {

struct State {
    std::mutex mutex;
    uint32 buttons = 0;
};

State& TheState() {
    // Never deleted, so a thread still asking while the process exits finds the mutex intact.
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
                // Each event reaches the filter once per widget it propagates to; all carry the
                // same buttons.
                State& state = TheState();
                std::lock_guard lock(state.mutex);
                // Qt gives the whole set of buttons down after the event, so overwriting is
                // enough: with left held, pressing right stores primary and secondary, and
                // releasing right leaves primary.
                state.buttons = ButtonsFromQt(static_cast<QMouseEvent*>(event)->buttons());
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
    // The events stop where the application's windows end; the window system knows where the
    // pointer went from there.
    if (screenWhere != nullptr) {
        // Asked before the lock is taken: the GUI thread needs the same mutex in the filter.
        QPoint where = GuiThread::Call([] { return QCursor::pos(); });
        *screenWhere = BPoint(float(where.x()), float(where.y()));
    }
    if (buttons != nullptr) {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        *buttons = state.buttons;
    }
}
