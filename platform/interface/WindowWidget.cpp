#include "WindowWidget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

#include "Accessibility.h"
#include "AppDefs.h"
#include "BMessage.h"
#include "BWindow.h"
#include "GuiThread.h"
#include "QtConvert.h"

namespace {
// How long reports of an earlier frame may follow a change on screen.
constexpr qint64 kAwaitReportMs = 500;

int PixelSize(float extent) { return int(std::clamp(extent + 1, 1.0f, float(QWIDGETSIZE_MAX))); }
}  // namespace

WindowWidget::WindowWidget(BWindow* window, std::shared_ptr<WindowState> state)
    : fWindow(window), fState(std::move(state)) {
    QB_ASSERT_GUI_THREAD("WindowWidget");
}

WindowWidget::~WindowWidget() { QB_ASSERT_GUI_THREAD("~WindowWidget"); }

void WindowWidget::Post(BMessage* message) { fWindow->PostMessage(message); }

void WindowWidget::ApplyFrame(BRect frame, bool fixedWidth, bool fixedHeight, uint64 serial) {
    QB_ASSERT_GUI_THREAD("WindowWidget::ApplyFrame");
    QRect geometry = RectToQt(frame);
    fAppliedSerial = serial;
    fApplying = true;
    if (fixedWidth) setFixedWidth(geometry.width());
    if (fixedHeight) setFixedHeight(geometry.height());
    setGeometry(geometry);
    fApplying = false;
    if (!isVisible()) return;
    fAwaited = this->geometry();
    fAwaitedSince.start();
    // Should the window system never report the applied frame (a desktop that places windows
    // itself), whatever it reported last is taken once the wait is over.
    QTimer::singleShot(kAwaitReportMs + 10, this, [this] {
        if (fAwaited.has_value() && fAwaitedSince.hasExpired(kAwaitReportMs)) _ReportGeometry(true);
    });
}

void WindowWidget::ShowWindow() {
    QB_ASSERT_GUI_THREAD("WindowWidget::ShowWindow");
    fApplying = true;
    show();
    GuiThread::WindowShown();
    fApplying = false;
}

void WindowWidget::ApplyLimits(float minWidth, float maxWidth, float minHeight, float maxHeight,
                               bool fixedWidth, bool fixedHeight) {
    QB_ASSERT_GUI_THREAD("WindowWidget::ApplyLimits");
    if (!fixedWidth) {
        setMinimumWidth(PixelSize(minWidth));
        setMaximumWidth(PixelSize(maxWidth));
    }
    if (!fixedHeight) {
        setMinimumHeight(PixelSize(minHeight));
        setMaximumHeight(PixelSize(maxHeight));
    }
}

bool WindowWidget::HasDefaultButton() const { return _DefaultButton() != nullptr; }

QPushButton* WindowWidget::_DefaultButton() const {
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->isDefault() && button->isEnabled() && button->isVisibleTo(this)) return button;
    return nullptr;
}

// The window's looper decides whether it closes.
void WindowWidget::closeEvent(QCloseEvent* event) {
    event->ignore();
    BMessage message(B_QUIT_REQUESTED);
    Post(&message);
}

void WindowWidget::moveEvent(QMoveEvent* event) { _ReportGeometry(event->spontaneous()); }
void WindowWidget::resizeEvent(QResizeEvent* event) { _ReportGeometry(event->spontaneous()); }

// Whether a report is Qt's echo of the window's own change, or older than the last change the
// window system has been given.
bool WindowWidget::_IsStaleReport(const QRect& geometry, bool fromWindowSystem) {
    if (fApplying) return true;  // Qt echoing the window's own change
    if (!fromWindowSystem || !fAwaited.has_value()) return false;
    if (geometry == *fAwaited || fAwaitedSince.hasExpired(kAwaitReportMs)) {
        fAwaited.reset();
        return false;
    }
    return true;
}

// A change the window did not make itself (the user's, the desktop's) goes into the state and
// to the window's thread; the window's own MoveTo and ResizeTo have set the state already.
void WindowWidget::_ReportGeometry(bool fromWindowSystem) {
    if (_IsStaleReport(geometry(), fromWindowSystem)) return;
    BRect frame = RectFromQt(geometry());
    bool moved, resized;
    {
        std::lock_guard lock(fState->mutex);
        // A newer change of the window's own is on its way: it decides the frame.
        if (fState->frameSerial != fAppliedSerial) return;
        BRect& known = fState->frame;
        moved = known.LeftTop() != frame.LeftTop();
        resized = known.Width() != frame.Width() || known.Height() != frame.Height();
        known = frame;
    }
    if (moved) {
        BMessage message(B_WINDOW_MOVED);
        message.AddPoint("where", frame.LeftTop());
        Post(&message);
    }
    if (resized) {
        BMessage message(B_WINDOW_RESIZED);
        message.AddFloat("width", frame.Width());
        message.AddFloat("height", frame.Height());
        Post(&message);
    }
}

void WindowWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        bool active = isActiveWindow();
        if (active) _FocusFirstStop();
        {
            std::lock_guard lock(fState->mutex);
            if (fState->active == active) return;
            fState->active = active;
        }
        BMessage message(B_WINDOW_ACTIVATED);
        message.AddBool("active", active);
        Post(&message);
    }
    QWidget::changeEvent(event);
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (QPushButton* button = _DefaultButton()) {
            button->click();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (fEscapeButton != nullptr && fEscapeButton->isEnabled()) {
            fEscapeButton->click();
            return;
        }
        if (fClosesOnEscape) {
            BMessage message(B_QUIT_REQUESTED);
            Post(&message);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// Qt's own order is the order the widgets joined the window; Tab follows the reading order.
bool WindowWidget::focusNextPrevChild(bool next) {
    std::vector<QWidget*> chain = Accessibility::TabChain(this);
    if (chain.empty()) return false;
    size_t count = chain.size();
    size_t index = next ? 0 : count - 1;
    for (QWidget* focus = focusWidget(); focus != nullptr && focus != this;
         focus = focus->parentWidget()) {
        auto found = std::find(chain.begin(), chain.end(), focus);
        if (found == chain.end()) continue;
        index = (size_t(found - chain.begin()) + (next ? 1 : count - 1)) % count;
        break;
    }
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// A window that becomes active with no control focused (or a plain view, which Tab passes by)
// gives the focus to its first control, so that typing and Tab start there.
void WindowWidget::_FocusFirstStop() {
    std::vector<QWidget*> chain = Accessibility::TabChain(this);
    if (chain.empty()) return;
    for (QWidget* focus = focusWidget(); focus != nullptr && focus != this;
         focus = focus->parentWidget())
        if (std::find(chain.begin(), chain.end(), focus) != chain.end()) return;
    chain.front()->setFocus(Qt::ActiveWindowFocusReason);
}
