/*
 * Each window pairs a mutex-guarded WindowState, which answers calls such as Frame, Title and
 * IsHidden at once, with a Qt widget that is changed through closures posted to a WidgetQueue.
 * Setters follow one pattern: change the state under its mutex, leave the mutex, then post the
 * matching widget change and, for geometry, a message to the window itself. DispatchMessage takes
 * those messages, and the ones about single views, in the looper thread and turns them into hook
 * calls. The views hang from one top view made in _Init, and they and the default button rely on
 * the looper's lock, not on the state's mutex.
 */
#include "BWindow.h"

#include <QApplication>
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "AppDefs.h"
#include "BApplication.h"
#include "BButton.h"
#include "BView.h"
#include "GuiThread.h"
#include "InterfaceLoop.h"
#include "InterfaceMessages.h"
#include "QtConvert.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"
#include "WindowState.h"
#include "WindowWidget.h"

namespace {

// Raising is the desktop's business; the offscreen platform of the tests has none.
void Raise(QWidget* widget) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) widget->raise();
    widget->activateWindow();
}

// Linking windows makes BApplication::Run run the GUI on the main thread.
const bool sLoopInstalled = [] {
    // This runs during static initialization, so the factory is registered before any window is
    // constructed; the bool is there to give the initializer something to initialize.
    BApplication::SetMainThreadLoopFactory(&InterfaceLoop::Make);
    return true;
}();

// The feel starts as normal, so a case sets it just where it differs: B_DOCUMENT_WINDOW changes
// the look alone, while B_MODAL_WINDOW changes both. A type without a case of its own gets the
// titled look and the normal feel.
void LookAndFeelOf(window_type type, window_look* look, window_feel* feel) {
    *feel = B_NORMAL_WINDOW_FEEL;
    switch (type) {
        case B_MODAL_WINDOW:
            *look = B_MODAL_WINDOW_LOOK;
            *feel = B_MODAL_APP_WINDOW_FEEL;
            break;
        case B_DOCUMENT_WINDOW:
            *look = B_DOCUMENT_WINDOW_LOOK;
            break;
        case B_BORDERED_WINDOW:
            *look = B_BORDERED_WINDOW_LOOK;
            break;
        case B_FLOATING_WINDOW:
            *look = B_FLOATING_WINDOW_LOOK;
            *feel = B_FLOATING_APP_WINDOW_FEEL;
            break;
        default:
            *look = B_TITLED_WINDOW_LOOK;
            break;
    }
}

// Tested apart from the look, so that a window with a titled look but a floating feel still
// becomes a tool window in QtFlagsOf.
bool IsFloating(window_feel feel) {
    return feel == B_FLOATING_APP_WINDOW_FEEL || feel == B_FLOATING_SUBSET_WINDOW_FEEL ||
           feel == B_FLOATING_ALL_WINDOW_FEEL;
}

// The window kind is assigned first and the hints are or-ed on afterwards; an assignment placed
// later would wipe the hints. The last matching kind wins, so a modal look combined with a
// floating feel ends as Qt::Tool, not Qt::Dialog.
Qt::WindowFlags QtFlagsOf(window_look look, window_feel feel, uint32 flags) {
    Qt::WindowFlags result = Qt::Window;
    if (look == B_MODAL_WINDOW_LOOK) result = Qt::Dialog;
    // A tool window belongs to the application's others (transient for them, a utility window
    // to the desktop), so the task bar leaves it out.
    if (look == B_FLOATING_WINDOW_LOOK || IsFloating(feel)) result = Qt::Tool;
    if (look == B_BORDERED_WINDOW_LOOK || look == B_NO_BORDER_WINDOW_LOOK)
        result |= Qt::FramelessWindowHint;
    if (feel == B_FLOATING_ALL_WINDOW_FEEL || feel == B_MODAL_ALL_WINDOW_FEEL)
        result |= Qt::WindowStaysOnTopHint;
    if (flags & B_AVOID_FOCUS) result |= Qt::WindowDoesNotAcceptFocus;
    // Qt::CustomizeWindowHint turns off the default decorations, so each one that is still wanted
    // has to be named. With B_NOT_CLOSABLE alone the window keeps its title, system menu, minimize
    // and maximize buttons and loses just the close button. Frameless windows skip this, since the
    // title hints would contradict them.
    if (!(result & Qt::FramelessWindowHint) &&
        (flags & (B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_NOT_MINIMIZABLE))) {
        result |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        if (!(flags & B_NOT_CLOSABLE)) result |= Qt::WindowCloseButtonHint;
        if (!(flags & B_NOT_MINIMIZABLE)) result |= Qt::WindowMinimizeButtonHint;
        if (!(flags & (B_NOT_ZOOMABLE | B_NOT_RESIZABLE))) result |= Qt::WindowMaximizeButtonHint;
    }
    return result;
}

}  // namespace

// The state has its own mutex. The views, the default button and the pending flag belong to
// whoever holds the window's lock.
struct BWindow::Data {
    // Shared because the WindowWidget is given it too when it is created in _Init.
    std::shared_ptr<WindowState> state = std::make_shared<WindowState>();
    WindowWidget* widget = nullptr;  // set once in the constructor; the object is the GUI's
    // The window's widgets are made when it is first shown or one of them is asked for.
    const std::shared_ptr<WidgetQueue> queue = std::make_shared<WidgetQueue>();
    // Made in _Init and deleted in the destructor; the child methods of the window forward to it.
    BView* top = nullptr;
    // Serves as a set of identities: a pointer that arrives in a message is looked up here before
    // it is dereferenced.
    std::unordered_set<const BView*> views;
    // Not owned; _ViewDetached clears it when the button leaves the window.
    BButton* defaultButton = nullptr;
    // True from the posting of kMsgUpdateViews until that message is dispatched.
    bool updatePending = false;
    // The look, feel and flags are written once in _Init and not changed afterwards, which is why
    // their getters take no mutex.
    window_look look = B_TITLED_WINDOW_LOOK;
    window_feel feel = B_NORMAL_WINDOW_FEEL;
    uint32 flags = 0;

    bool FixedWidth() const { return flags & B_NOT_H_RESIZABLE; }
    bool FixedHeight() const { return flags & B_NOT_V_RESIZABLE; }
};

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title), fData(std::make_unique<Data>()) {
    window_look look;
    window_feel feel;
    LookAndFeelOf(type, &look, &feel);
    _Init(frame, title, look, feel, flags, workspace, true);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace)
    : BLooper(title), fData(std::make_unique<Data>()) {
    _Init(frame, title, look, feel, flags, workspace, true);
}

// Passing false for listed leaves out the registration with BApplication at the end of _Init; the
// rest of the setup is the same.
BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 _Unlisted)
    : BLooper(title), fData(std::make_unique<Data>()) {
    _Init(frame, title, look, feel, flags, B_CURRENT_WORKSPACE, false);
}

void BWindow::_Init(BRect frame, const char* title, window_look look, window_feel feel,
                    uint32 flags, uint32 workspace, bool listed) {
    (void)sLoopInstalled;
    Data& d = *fData;
    d.look = look;
    d.feel = feel;
    d.flags = flags;
    {
        // The state is filled before anything below uses it: the top view's size comes from
        // Bounds, which reads this frame.
        std::lock_guard lock(d.state->mutex);
        d.state->frame = frame;
        // A std::string must not be assigned a null pointer, so a null title is stored as an empty
        // one.
        d.state->title = title != nullptr ? title : "";
        d.state->workspaces = workspace;
    }
    bool modal = feel == B_MODAL_APP_WINDOW_FEEL || feel == B_MODAL_ALL_WINDOW_FEEL ||
                 feel == B_MODAL_SUBSET_WINDOW_FEEL;
    bool avoidFocus = flags & B_AVOID_FOCUS;
    // The pointer is available at once, but the closure runs only when the widgets are really
    // made, possibly long after the constructor has returned. It therefore captures copies, with
    // the title already converted, and no reference to the arguments.
    d.widget = d.queue->Create<WindowWidget>(
        [frame, title = StringToQt(title), qtFlags = QtFlagsOf(look, feel, flags), modal,
         avoidFocus, fixedWidth = d.FixedWidth(), fixedHeight = d.FixedHeight(),
         closesOnEscape = (flags & B_CLOSE_ON_ESCAPE) != 0](WindowWidget* widget) {
            widget->setWindowFlags(qtFlags);
            if (modal) widget->setWindowModality(Qt::ApplicationModal);
            widget->SetDialog(modal);
            widget->SetClosesOnEscape(closesOnEscape);
            if (avoidFocus) widget->setAttribute(Qt::WA_ShowWithoutActivating);
            widget->setWindowTitle(title);
            // The limits go in before the frame, the same order as in SetSizeLimits, since Qt fits
            // a widget's geometry to its minimum and maximum size.
            widget->ApplyLimits(0, 32768, 0, 32768, fixedWidth, fixedHeight);
            // The initial frame carries serial 0; later ones carry a number taken from
            // frameSerial.
            widget->ApplyFrame(frame, fixedWidth, fixedHeight, 0);
        },
        static_cast<BWindow*>(this), d.state);
    // A frame from (100, 100) to (300, 200) gives bounds of (0, 0) to (200, 100), so the top
    // view's coordinates are the window's.
    d.top = new BView(Bounds(), "top view", B_FOLLOW_ALL_SIDES, 0);
    d.top->SetViewColor(216, 216, 216);
    // The queues are joined before the next closure is posted, because that closure needs both the
    // window's widget and the top view's.
    WidgetQueue::Join(d.queue, d.top->_Queue());
    d.queue->Post([window = d.widget, top = d.top->_QueuedWidget()] {
        top->setParent(window);
        top->show();
    });
    // Attaching changes the window's views and runs their hooks, both of which require the
    // window's lock.
    Lock();
    d.top->_Attach(this);
    d.top->_CallAllAttached();
    Unlock();
    // Registration comes last, so whoever reaches the window through the application finds its
    // state, widget pointer and top view in place.
    if (listed) BApplication::_RegisterWindow(this, this);
}

// The order matters: the window leaves the application's list first, then the views are deleted
// under the lock, and the widget goes last. The final call waits for the GUI thread, so it is made
// after Unlock rather than while holding the window's lock.
BWindow::~BWindow() {
    Data& d = *fData;
    BApplication::_UnregisterWindow(this);
    Lock();
    d.defaultButton = nullptr;
    // A window never shown goes without its widgets ever being made.
    d.queue->Discard();
    delete d.top;
    d.top = nullptr;
    Unlock();
    // Synchronous: once the widget is gone, the GUI thread has nothing left that posts here.
    d.queue->CallIfMade([widget = d.widget] { delete widget; });
}

void BWindow::FrameMoved(BPoint) {}
void BWindow::FrameResized(float, float) {}
void BWindow::WindowActivated(bool) {}
bool BWindow::QuitRequested() { return true; }
void BWindow::MessageReceived(BMessage* message) { BLooper::MessageReceived(message); }

// The window's own messages are handled here whatever handler they were addressed to; the rest
// take the normal BLooper route.
void BWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    switch (message->what) {
        case kMsgUpdateViews:
            // Cleared before drawing, so that an invalidation made by a Draw posts a new message
            // instead of being taken for part of this one.
            fData->updatePending = false;
            UpdateIfNeeded();
            return;
        case B_WINDOW_MOVED:
            _HandleMoved(message);
            return;
        case B_WINDOW_RESIZED:
            _HandleResized(message);
            return;
        case B_WINDOW_ACTIVATED:
            // The hook gets the state at dispatch time, not the one at posting time: if the window
            // was activated and deactivated before the first message is handled, that message
            // already reports false.
            WindowActivated(IsActive());
            return;
        case B_MOUSE_DOWN:
        case B_MOUSE_UP:
        case B_KEY_DOWN:
        case B_VIEW_MOVED:
        case B_VIEW_RESIZED:
        case kMsgWidgetEvent:
            _HandleViewEvent(message);
            return;
        default:
            BLooper::DispatchMessage(message, handler);
    }
}

// Reads the current frame and ignores the message. After MoveTo(10, 10) and MoveTo(20, 20) in
// quick succession, both messages may report (20, 20).
void BWindow::_HandleMoved(BMessage*) { FrameMoved(Frame().LeftTop()); }

// The top view (and with it every view) follows the window's current size, then the hook runs.
void BWindow::_HandleResized(BMessage*) {
    // Taken once, so the top view and the hook see the same size even if another thread resizes
    // the window in between.
    BRect bounds = Bounds();
    fData->top->ResizeTo(bounds.Width(), bounds.Height());
    FrameResized(bounds.Width(), bounds.Height());
}

// An event for one view, handled only while that view is still in this window.
void BWindow::_HandleViewEvent(BMessage* message) {
    void* pointer = nullptr;
    if (message->FindPointer(kViewField, &pointer) != B_OK) return;
    auto* view = static_cast<BView*>(pointer);
    // The view may have been removed between posting and dispatch, so membership is checked by
    // address before the first call through the pointer.
    if (!_HasView(view)) return;
    BPoint where;
    switch (message->what) {
        case B_MOUSE_DOWN:
            message->FindPoint("where", &where);
            view->MouseDown(where);
            break;
        case B_MOUSE_UP:
            message->FindPoint("where", &where);
            view->MouseUp(where);
            break;
        case B_KEY_DOWN: {
            const char* bytes = nullptr;
            if (message->FindString("bytes", &bytes) == B_OK)
                view->KeyDown(bytes, int32(strlen(bytes)));
            break;
        }
        case B_VIEW_MOVED:
            // As with window moves, the hook reports where the view is now, not where it was when
            // the message was posted.
            view->FrameMoved(view->Frame().LeftTop());
            break;
        case B_VIEW_RESIZED:
            view->FrameResized(view->Frame().Width(), view->Frame().Height());
            break;
        case kMsgWidgetEvent: {
            BMessage event;
            // The widget's event travels as a message nested inside this one and is unpacked for
            // the view.
            if (message->FindMessage(kEventField, &event) == B_OK) view->_WidgetEvent(&event);
            break;
        }
        default:
            break;
    }
}

// Hiding comes first because BLooper::Quit deletes the window; nothing may touch the object after
// that call.
void BWindow::Quit() {
    Hide();
    BLooper::Quit();
}

void BWindow::Show() {
    {
        std::lock_guard lock(fData->state->mutex);
        // The flag is tested and changed under one hold of the mutex, so of two threads calling
        // Show together just one goes on to post and to start the looper.
        if (!fData->state->hidden) return;
        fData->state->hidden = false;
    }
    bool activate = !(fData->flags & B_AVOID_FOCUS);
    // Releasing the queue lets the held widgets be made; on a later Show they already exist.
    fData->queue->Release();
    fData->queue->Post([widget = fData->widget, activate] {
        widget->ShowWindow();
        if (activate) Raise(widget);
    });
    // The thread id is negative until the looper has been started, so showing the window again
    // after Hide does not call Run a second time.
    if (Thread() < 0) Run();
}

void BWindow::Hide() {
    {
        std::lock_guard lock(fData->state->mutex);
        // This also covers a window that was never shown, since it starts out hidden: no hide is
        // posted for a widget that may not exist yet.
        if (fData->state->hidden) return;
        fData->state->hidden = true;
    }
    fData->queue->Post([widget = fData->widget] { widget->hide(); });
}

bool BWindow::IsHidden() const {
    std::lock_guard lock(fData->state->mutex);
    return fData->state->hidden;
}

// Deactivation is left to the desktop: Qt can raise a window but not push one back.
void BWindow::Activate(bool active) {
    // The active flag in the state is not touched here, so IsActive does not turn true merely
    // because this was called.
    if (!active || (fData->flags & B_AVOID_FOCUS)) return;
    fData->queue->Post([widget = fData->widget] { Raise(widget); });
}

bool BWindow::IsActive() const {
    std::lock_guard lock(fData->state->mutex);
    return fData->state->active;
}

void BWindow::Minimize(bool minimize) {
    fData->queue->Post([widget = fData->widget, minimize] {
        if (minimize)
            widget->showMinimized();
        else if (widget->isMinimized())
            widget->showNormal();
    });
}

BRect BWindow::Frame() const {
    std::lock_guard lock(fData->state->mutex);
    return fData->state->frame;
}

BRect BWindow::Bounds() const {
    BRect frame = Frame();
    return BRect(0, 0, frame.Width(), frame.Height());
}

// The new frame is readable through Frame as soon as this returns; the widget and the FrameMoved
// hook follow later, each through its own queue.
void BWindow::MoveTo(BPoint where) {
    BRect frame;
    uint64 serial;
    {
        std::lock_guard lock(fData->state->mutex);
        // Moving to the present position posts nothing, so FrameMoved is not run for it.
        if (fData->state->frame.LeftTop() == where) return;
        fData->state->frame.OffsetTo(where.x, where.y);
        frame = fData->state->frame;
        // The serial is taken under the same mutex as the change, so a higher number always
        // belongs to a newer frame, even if two threads post their closures in the opposite order
        // after unlocking.
        serial = ++fData->state->frameSerial;
    }
    _PushGeometry(frame, serial);
    PostMessage(B_WINDOW_MOVED);
}

void BWindow::MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }

void BWindow::MoveBy(float dx, float dy) {
    BRect frame = Frame();
    MoveTo(frame.left + dx, frame.top + dy);
}

void BWindow::ResizeTo(float width, float height) {
    BRect frame;
    uint64 serial;
    {
        std::lock_guard lock(fData->state->mutex);
        WindowState& state = *fData->state;
        // std::clamp requires its lower bound not to exceed the upper one. Raising the maximum to
        // at least the minimum ensures that, and lets the minimum win: with a minimum of 200 and a
        // maximum of 100, the width becomes 200.
        width = std::clamp(width, state.minWidth, std::max(state.minWidth, state.maxWidth));
        height = std::clamp(height, state.minHeight, std::max(state.minHeight, state.maxHeight));
        // Compared after clamping, so asking for 500 when the window already stands at its maximum
        // of 300, with the height unchanged, does nothing and posts no message.
        if (state.frame.Width() == width && state.frame.Height() == height) return;
        // The left-top corner stays put: with left at 100 and a width of 200, right becomes 300.
        state.frame.right = state.frame.left + width;
        state.frame.bottom = state.frame.top + height;
        frame = state.frame;
        serial = ++state.frameSerial;
    }
    _PushGeometry(frame, serial);
    PostMessage(B_WINDOW_RESIZED);
}

void BWindow::ResizeBy(float dw, float dh) {
    BRect frame = Frame();
    ResizeTo(frame.Width() + dw, frame.Height() + dh);
}

// Called after the state's mutex is released, with the frame and serial copied under it, so the
// closure does not depend on what the state holds by the time it runs.
void BWindow::_PushGeometry(BRect frame, uint64 serial) {
    fData->queue->Post([widget = fData->widget, frame, serial, fixedWidth = fData->FixedWidth(),
                        fixedHeight = fData->FixedHeight()] {
        widget->ApplyFrame(frame, fixedWidth, fixedHeight, serial);
    });
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) {
    BRect frame;
    {
        std::lock_guard lock(fData->state->mutex);
        WindowState& state = *fData->state;
        state.minWidth = minWidth;
        state.maxWidth = maxWidth;
        state.minHeight = minHeight;
        state.maxHeight = maxHeight;
        frame = state.frame;
    }
    // Posted ahead of the frame that ResizeTo may push below, so the widget knows the new limits
    // first. ResizeTo locks the state's mutex itself and so has to be called outside the block
    // above. A 400 wide window given a maximum of 300 shrinks to 300; one already within the
    // limits gets no resize message.
    fData->queue->Post([widget = fData->widget, minWidth, maxWidth, minHeight, maxHeight,
                        fixedWidth = fData->FixedWidth(), fixedHeight = fData->FixedHeight()] {
        widget->ApplyLimits(minWidth, maxWidth, minHeight, maxHeight, fixedWidth, fixedHeight);
    });
    // The frame is kept within the new limits.
    ResizeTo(frame.Width(), frame.Height());
}

// A null pointer skips that value. The limits come back as they were set, before the adjustment
// that ResizeTo makes for a maximum below the minimum.
void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight,
                            float* maxHeight) const {
    std::lock_guard lock(fData->state->mutex);
    const WindowState& state = *fData->state;
    if (minWidth != nullptr) *minWidth = state.minWidth;
    if (maxWidth != nullptr) *maxWidth = state.maxWidth;
    if (minHeight != nullptr) *minHeight = state.minHeight;
    if (maxHeight != nullptr) *maxHeight = state.maxHeight;
}

void BWindow::SetTitle(const char* title) {
    {
        std::lock_guard lock(fData->state->mutex);
        fData->state->title = title != nullptr ? title : "";
    }
    fData->queue->Post(
        [widget = fData->widget, text = StringToQt(title)] { widget->setWindowTitle(text); });
}

// The result points into the stored string, so it must not be used after the next SetTitle or
// after the window is gone.
const char* BWindow::Title() const {
    std::lock_guard lock(fData->state->mutex);
    return fData->state->title.c_str();
}

uint32 BWindow::Flags() const { return fData->flags; }
window_look BWindow::Look() const { return fData->look; }
window_feel BWindow::Feel() const { return fData->feel; }

// This desktop has one workspace: the value is kept for Workspaces to report.
void BWindow::SetWorkspaces(uint32 workspaces) {
    std::lock_guard lock(fData->state->mutex);
    fData->state->workspaces = workspaces;
}

uint32 BWindow::Workspaces() const {
    std::lock_guard lock(fData->state->mutex);
    return fData->state->workspaces;
}

void BWindow::AddChild(BView* child, BView* before) { fData->top->AddChild(child, before); }
bool BWindow::RemoveChild(BView* child) { return fData->top->RemoveChild(child); }
int32 BWindow::CountChildren() const { return fData->top->CountChildren(); }
BView* BWindow::ChildAt(int32 index) const { return fData->top->ChildAt(index); }

// The search starts with the top view's children, so the top view itself is not found by its name.
// When names repeat, the first child whose subtree has a match decides.
BView* BWindow::FindView(const char* name) const {
    for (int32 i = 0; i < CountChildren(); ++i)
        if (BView* found = ChildAt(i)->FindView(name)) return found;
    return nullptr;
}

// The deepest view under point (in parent's coordinates) that is not hidden itself, the last
// added on top. A hidden window still has its views where they are.
BView* BWindow::_ViewAt(BView* parent, BPoint point) {
    // Counts down because later children lie on top of earlier ones.
    for (int32 i = parent->CountChildren() - 1; i >= 0; --i) {
        BView* child = parent->ChildAt(i);
        if (child->_HiddenItself() || !child->Frame().Contains(point)) continue;
        BView* deeper = _ViewAt(child, child->ConvertFromParent(point));
        // Once a child contains the point, the siblings beneath it are not tried, even when none
        // of its own children is hit. For a child whose left-top is (10, 10), the point (30, 20)
        // is looked up inside it as (20, 10), given bounds that start at zero.
        return deeper != nullptr ? deeper : child;
    }
    return nullptr;
}

// Gives null where just the top view lies under the point, since the search looks at its
// descendants alone.
BView* BWindow::FindView(BPoint point) const { return _ViewAt(fData->top, point); }

BView* BWindow::CurrentFocus() const {
    // Widgets never made have never had the focus.
    if (!fData->queue->IsReleased()) return nullptr;
    // Waits for the GUI thread's answer. The focus may sit on a plain Qt widget inside a view's
    // widget, so the walk goes up through the parents to the nearest ViewWidget, and ends with
    // null if the focus is in another window.
    const BView* focus = GuiThread::Call([window = fData->widget]() -> const BView* {
        for (QWidget* widget = QApplication::focusWidget(); widget != nullptr;
             widget = widget->parentWidget()) {
            if (widget->window() != window) return nullptr;
            if (auto* view = dynamic_cast<ViewWidget*>(widget)) return view->View();
        }
        return nullptr;
    });
    // The pointer from the GUI thread counts only if it is still one of this window's views, and
    // the top view is kept from callers.
    return focus != nullptr && _HasView(focus) && focus != fData->top ? const_cast<BView*>(focus)
                                                                      : nullptr;
}

// The old button loses its default appearance before the new one gains it, so two never show it at
// once. Null just clears the present one, and passing the same button again changes nothing.
void BWindow::SetDefaultButton(BButton* button) {
    Data& d = *fData;
    if (d.defaultButton == button) return;
    if (d.defaultButton != nullptr) d.defaultButton->_ShowAsDefault(false);
    d.defaultButton = button;
    if (button != nullptr) button->_ShowAsDefault(true);
}

BButton* BWindow::DefaultButton() const { return fData->defaultButton; }

void BWindow::UpdateIfNeeded() { fData->top->_UpdateIfNeeded(); }

WindowWidget* BWindow::_Widget() const {
    // Releasing first means the widget behind the returned pointer gets made, even for a window
    // that has not been shown.
    fData->queue->Release();
    return fData->widget;
}

bool BWindow::_WidgetsMade() const { return fData->queue->IsReleased(); }

void BWindow::_ViewAttached(BView* view) { fData->views.insert(view); }

void BWindow::_ViewDetached(BView* view) {
    fData->views.erase(view);
    // Without this the window would keep a pointer to a button that may be deleted next.
    if (fData->defaultButton == view) fData->defaultButton = nullptr;
}

bool BWindow::_HasView(const BView* view) const { return fData->views.count(view) != 0; }

// With the lock held: one update message for a batch of invalidations.
void BWindow::_RequestUpdate() {
    // Ten invalidations before the message is dispatched thus cost one message and one pass over
    // the views.
    if (fData->updatePending) return;
    fData->updatePending = true;
    PostMessage(kMsgUpdateViews);
}
