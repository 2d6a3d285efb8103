// The Qt side of a BWindow: its top-level widget, on the GUI thread. It writes the frame and
// activation the user gives it into the window's state and posts B_WINDOW_MOVED,
// B_WINDOW_RESIZED, B_WINDOW_ACTIVATED and (for the close box) B_QUIT_REQUESTED to the window.
// The keys a window answers itself are all here: Enter presses the default button, Escape
// closes the window as its close box does (where the window asks for it) or presses an alert's
// one button, and Tab and Shift+Tab move through the controls in reading order
// (Accessibility::TabChain). Every method runs on the GUI thread.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "WindowState.h"

class BMessage;
class BWindow;

class WindowWidget : public QWidget {
public:
    WindowWidget(BWindow* window, std::shared_ptr<WindowState> state);
    ~WindowWidget() override;

    // Posts to the window; never blocks.
    void Post(BMessage* message);
    // Places the content area at frame (screen coordinates) within the size limits: the
    // window's own change number serial.
    void ApplyFrame(BRect frame, bool fixedWidth, bool fixedHeight, uint64 serial);
    // Shows the widget; the geometry Qt reports on the way is the window's own.
    void ShowWindow();
    void ApplyLimits(float minWidth, float maxWidth, float minHeight, float maxHeight,
                     bool fixedWidth, bool fixedHeight);
    // Whether Enter has a default button to press.
    bool HasDefaultButton() const;
    // A dialog to a screen reader (an alert), not a frame.
    void SetDialog(bool dialog) { fDialog = dialog; }
    bool IsDialog() const { return fDialog; }
    // Escape posts B_QUIT_REQUESTED, as the close box does.
    void SetClosesOnEscape(bool closes) { fClosesOnEscape = closes; }
    // Escape presses this button instead; null for none.
    void SetEscapeButton(class QPushButton* button) { fEscapeButton = button; }
    // Whether Escape does anything here; a view with the focus then leaves the key to it.
    bool TakesEscape() const { return fClosesOnEscape || fEscapeButton != nullptr; }
    // The window this widget shows, to post to or to compare with; never to call otherwise,
    // since its methods may take its lock, which the GUI thread never waits for.
    BWindow* Window() const { return fWindow; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    BWindow* const fWindow;
    std::shared_ptr<WindowState> fState;
    uint64 fAppliedSerial = 0;  // the last of the window's own changes applied here
    bool fApplying = false;     // inside ApplyFrame or ShowWindow
    bool fDialog = false;
    bool fClosesOnEscape = false;
    class QPushButton* fEscapeButton = nullptr;
    // After a change on screen, the window system may still report where the window was
    // before; until it reports the applied frame, or a short while has passed, its reports of
    // other frames go.
    std::optional<QRect> fAwaited;
    QElapsedTimer fAwaitedSince;

    // fromWindowSystem: the report comes from the window system, not from a change made here.
    void _ReportGeometry(bool fromWindowSystem);
    bool _IsStaleReport(const QRect& geometry, bool fromWindowSystem);
    class QPushButton* _DefaultButton() const;
    void _FocusFirstStop();
};
