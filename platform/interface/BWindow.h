// A window: a looper with a thread of its own and a Qt top-level widget (made on the GUI thread)
// that shows its views. The window's lock is the looper's lock and gives one thread sole use of
// the window's views. Show, Hide, IsHidden, MoveTo, MoveBy, ResizeTo, ResizeBy, Frame, Bounds,
// SetTitle, Title, Activate, IsActive, SetWorkspaces and Workspaces may be called from any
// thread without the lock; everything about views (AddChild, FindView, ...) needs it.
//
// The GUI thread turns what the user does into messages posted to the window, in order: the
// close box posts B_QUIT_REQUESTED (the window's QuitRequested decides); moves and resizes post
// B_WINDOW_MOVED and B_WINDOW_RESIZED, which run FrameMoved and FrameResized in the window
// thread after the children have followed their resizing modes; clicks post B_MOUSE_DOWN to the
// view under the pointer; Enter presses the default button.
//
// Frame is the content area in screen coordinates, window decorations excluded; MoveTo places
// the content's left-top corner. A new window is hidden; the first Show starts its looper. Show
// and Hide do not nest: Show on a shown window, or Hide on a hidden one, changes nothing.
#pragma once

#include <memory>
#include <string>

#include "BLooper.h"
#include "BPoint.h"
#include "BRect.h"
#include "InterfaceDefs.h"

class BButton;
class BView;
class WindowWidget;

class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    // Windows end through Quit (BLooper), which deletes them; the destructor deletes the views.
    ~BWindow() override;

    // Hooks, in the window thread.
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);
    // The close box, and B_QUIT_REQUESTED posted by anyone, ask this: true lets the window
    // quit. True by default.
    bool QuitRequested() override;
    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    // Hides the window and quits its looper (with the lock held, as BLooper::Quit).
    void Quit() override;

    void Show();
    void Hide();
    bool IsHidden() const;
    void Activate(bool active = true);
    bool IsActive() const;
    void Minimize(bool minimize);

    BRect Frame() const;
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void MoveTo(float x, float y);
    void MoveBy(float dx, float dy);
    // Kept within the size limits.
    void ResizeTo(float width, float height);
    void ResizeBy(float dw, float dh);
    // Bounds widths and heights, as Width() and Height() measure them.
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;

    void SetTitle(const char* title);
    const char* Title() const;
    uint32 Flags() const;
    window_look Look() const;
    window_feel Feel() const;
    void SetWorkspaces(uint32 workspaces);
    uint32 Workspaces() const;

    // The view tree, under the lock. The window's views are the children of its top view, which
    // always covers the bounds.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    // The deepest view at a point in window coordinates, hidden views passed over; or null.
    BView* FindView(BPoint point) const;
    BView* CurrentFocus() const;

    // The button that Enter presses; null for none. MakeDefault on a button calls this.
    void SetDefaultButton(BButton* button);
    BButton* DefaultButton() const;

    // Runs the pending Draw of every invalidated view now, in the calling thread, which must
    // hold the lock; the GUI thread then paints the new pictures.
    void UpdateIfNeeded();

    // The window's Qt widget, for the platform's own classes, dereferenced on the GUI thread
    // only. Asking for it makes the window's widgets if they are still held (WidgetQueue).
    WindowWidget* _Widget() const;
    // Whether the widgets have been made (by a Show or a _Widget).
    bool _WidgetsMade() const;

protected:
    // BAlert's: a window left out of the application's windows until it joins them itself, so
    // that the quit sequence never quits it while the thread that makes it is still at work.
    struct _Unlisted {};
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
            _Unlisted);

private:
    friend class BView;
    struct Data;
    std::unique_ptr<Data> fData;

    void _Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
               uint32 workspace, bool listed);
    void _HandleMoved(BMessage* message);
    void _HandleResized(BMessage* message);
    void _HandleViewEvent(BMessage* message);
    void _ViewAttached(BView* view);
    void _ViewDetached(BView* view);
    bool _HasView(const BView* view) const;
    static BView* _ViewAt(BView* parent, BPoint point);
    void _RequestUpdate();
    void _PushGeometry(BRect frame, uint64 serial);
};
