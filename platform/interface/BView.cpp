/*
 * Keeps each view's state in Data and mirrors it into a Qt widget through tasks posted to a
 * WidgetQueue. A setter changes Data at once in the caller's thread and then posts copies of the
 * values, so no posted task reads the view itself. Joining a window takes two passes over the
 * tree, _Attach then _CallAllAttached, and leaving takes two more, _Detach then _CallAllDetached.
 * Invalidate only marks a view; _UpdateIfNeeded later runs Draw, during which the drawing calls
 * append operations to a list, and posts the finished ViewPaint to the widget.
 */
#include "BView.h"

#include <algorithm>
#include <cstring>

#include "BBitmap.h"
#include "BMessage.h"
#include "BRegion.h"
#include "BWindow.h"
#include "GuiThread.h"
#include "InterfaceMessages.h"
#include "OS.h"
#include "PointerState.h"
#include "QtConvert.h"
#include "ViewGeometry.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

// Related views reach into each other's Data directly (parent, children, origin, hidden). Tasks on
// the queue are given copies of its values or shared constant objects, not a pointer to it.
struct BView::Data {
    BRect frame;
    BPoint origin;  // the bounds' left-top corner
    uint32 resizingMode = 0;
    uint32 flags = 0;
    BView* parent = nullptr;
    BWindow* window = nullptr;
    std::vector<BView*> children;
    bool hidden = false;
    bool attached = false;     // AttachedToWindow has run for the current window
    bool allAttached = false;  // and AllAttached
    // Starts true, so the first update after attaching records a picture.
    bool needsDraw = true;

    rgb_color viewColor = {255, 255, 255, 255};
    rgb_color high = {0, 0, 0, 255};
    rgb_color low = {255, 255, 255, 255};
    drawing_mode mode = B_OP_COPY;
    float penSize = 1;
    BPoint pen;
    BFont font;

    // Null when there is no view bitmap; otherwise shared with each ViewPaint made from it.
    std::shared_ptr<const BitmapPixels> viewBitmap;
    BRect viewBitmapSource, viewBitmapDestination;
    uint32 viewBitmapFollow = 0, viewBitmapOptions = 0;
    float viewBitmapWidth = 0, viewBitmapHeight = 0;  // the bounds when it was set

    std::string accessibleName;  // set by the application; empty for the default
    // Points to a local list of _UpdateIfNeeded while Draw runs and is null at other times; the
    // drawing calls test it to know whether they may record.
    std::vector<PictureOp>* recording = nullptr;
    ViewWidget* widget = nullptr;  // set once in the constructor; the object is the GUI's
    // Every task about the view's widgets; the window's queue once the view is in its tree.
    const std::shared_ptr<WidgetQueue> queue = std::make_shared<WidgetQueue>();
};

namespace {

// Views of a window whose looper runs are used under its lock; before Run only the thread
// that builds the window uses them.
#ifdef QB_CHECK_THREADS
void CheckLocked(const BWindow* window, const char* what) {
    if (window != nullptr && window->Thread() >= 0 && !window->IsLocked()) {
        char message[160];
        snprintf(message, sizeof(message), "%s called without the window's lock", what);
        debugger(message);
    }
}
#else
// Without QB_CHECK_THREADS the locking rule still holds, but nothing tests it.
void CheckLocked(const BWindow*, const char*) {}
#endif

}  // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), fData(std::make_unique<Data>()) {
    Data& d = *fData;
    d.frame = frame;
    // The mode keeps the low 16 bits and the flags the high 16, so bits passed in the wrong
    // argument are dropped: flags 0x20000001 are stored as 0x20000000.
    d.resizingMode = resizingMode & 0xffff;
    d.flags = flags & 0xffff0000u;
    d.font = *be_plain_font;
    // The rectangle is converted at 0, 0 and moved afterwards, so the frame's position has no part
    // in how its size is converted.
    QRect geometry = RectToQt(BRect(0, 0, frame.Width(), frame.Height()));
    geometry.moveTopLeft(PointToQt(frame.LeftTop()));
    // The task may run after the constructor has returned, so it captures local copies rather than
    // a reference to Data.
    BFont font = d.font;
    bool navigable = (flags & (B_NAVIGABLE | B_NAVIGABLE_JUMP)) != 0;
    d.widget = d.queue->Create<ViewWidget>(
        [geometry, font, navigable](ViewWidget* widget) {
            // Hidden explicitly, as Qt would otherwise show it along with its parent. The task in
            // AddChild decides its visibility later.
            widget->hide();
            widget->setGeometry(geometry);
            widget->setFont(FontToQt(font));
            if (navigable) widget->setFocusPolicy(Qt::StrongFocus);
        },
        static_cast<BView*>(this));
}

BView::~BView() {
    Data& d = *fData;
    // A tree that never joined a window goes with its top view, unmade.
    if (d.parent == nullptr && WidgetQueue::Root(d.queue) == d.queue) d.queue->Discard();
    // The subclass part of the object is already gone here, so if the view is still attached, the
    // detach hooks that run are BView's empty ones. A subclass that relies on its own must be
    // removed before it is deleted.
    if (d.parent != nullptr) d.parent->RemoveChild(this);
    // RemoveChild takes the child out of the list and clears its parent, which both ends the loop
    // and keeps the child's destructor from calling back into this view.
    while (!d.children.empty()) {
        BView* child = d.children.back();
        RemoveChild(child);
        delete child;
    }
    // Must follow the loop above: a QWidget deletes its child widgets along with itself, and each
    // child's widget has to be deleted by its own view instead.
    d.queue->CallIfMade([widget = d.widget] { delete widget; });
}

void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::AllDetached() {}
void BView::Draw(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::KeyDown(const char*, int32) {}
void BView::FrameMoved(BPoint) {}
void BView::FrameResized(float, float) {}
void BView::MessageReceived(BMessage* message) { BHandler::MessageReceived(message); }
void BView::_WidgetEvent(BMessage*) {}

void BView::MakeFocus(bool focus) {
    fData->queue->Post([widget = fData->widget, focus] {
        // A widget with an inner content widget passes the focus on to it. The choice is made
        // inside the task because widgets are touched only on the GUI thread.
        QWidget* target = widget->Content() != nullptr ? widget->Content() : widget;
        if (focus)
            target->setFocus(Qt::OtherFocusReason);
        else
            target->clearFocus();
    });
}

bool BView::IsFocus() const {
    // Widgets never made have never had the focus.
    if (!fData->queue->IsReleased()) return false;
    // Needs an answer, so it calls the GUI thread instead of posting. It looks at the widget and
    // its content, since MakeFocus may have given the focus to either.
    return GuiThread::Call([widget = fData->widget] {
        return widget->hasFocus() ||
               (widget->Content() != nullptr && widget->Content()->hasFocus());
    });
}

ViewWidget* BView::_Widget() const {
    fData->queue->Release();
    return fData->widget;
}

ViewWidget* BView::_QueuedWidget() const { return fData->widget; }

const std::shared_ptr<WidgetQueue>& BView::_Queue() const { return fData->queue; }

void BView::SetAccessibleName(const char* name) {
    // Null and "" are stored alike, as an empty string, which makes _PushAccessibleName fall back
    // to the default name.
    std::string changed = name != nullptr ? name : "";
    if (changed == fData->accessibleName) return;
    fData->accessibleName = std::move(changed);
    _PushAccessibleName();
}

const char* BView::AccessibleName() const { return fData->accessibleName.c_str(); }

std::string BView::_DefaultAccessibleName() const { return std::string(); }

// The name is worked out and converted in the caller's thread, because _DefaultAccessibleName is
// virtual and may read the view; the task then carries only the finished text.
void BView::_PushAccessibleName() {
    std::string name =
        fData->accessibleName.empty() ? _DefaultAccessibleName() : fData->accessibleName;
    fData->queue->Post([widget = fData->widget, name = StringToQt(name.c_str())] {
        widget->NamedWidget()->setAccessibleName(name);
    });
}

// The view tree.

void BView::AddChild(BView* child, BView* before) {
    Data& d = *fData;
    CheckLocked(d.window, "BView::AddChild");
    // A refused child is left untouched and no error is reported. To move a view, take it out with
    // RemoveChild first.
    if (child == nullptr || child == this || child->fData->parent != nullptr ||
        child->fData->window != nullptr)
        return;
    // A null `before` matches no child, so the search ends at end() and the child is appended.
    auto at = std::find(d.children.begin(), d.children.end(), before);
    d.children.insert(at, child);
    child->fData->parent = this;
    // Comes before the post below, so that the making of the child's widget and the task that
    // gives it a parent are on one queue, in that order.
    _JoinQueue(child);
    ViewWidget* below =
        before != nullptr && at != d.children.end() ? before->fData->widget : nullptr;
    fData->queue->Post(
        [parent = d.widget, widget = child->fData->widget, below, visible = !child->fData->hidden] {
            // Qt hides a widget when its parent changes, so the visibility has to be set after
            // this call, from the view's own hidden flag.
            widget->setParent(parent);
            if (below != nullptr) widget->stackUnder(below);
            widget->setVisible(visible);
        });
    // Places the widget again now that there is a parent: the constructor's geometry did not allow
    // for the parent's scrolling.
    child->_PushGeometry();
    if (d.window != nullptr) {
        child->_Attach(d.window);
        child->_CallAllAttached();
    }
}

// The child's tree joins this one's queue while both are held and the child's tree is still
// its own; otherwise (a tree moved from another window) both are made now.
void BView::_JoinQueue(BView* child) {
    std::shared_ptr<WidgetQueue> into = WidgetQueue::Root(fData->queue);
    std::shared_ptr<WidgetQueue> from = WidgetQueue::Root(child->fData->queue);
    // Happens when a child is taken out and put back into the same tree: its queue still leads to
    // the same root.
    if (into == from) return;
    if (from == child->fData->queue && !from->IsReleased() && !into->IsReleased()) {
        WidgetQueue::Join(into, from);
        return;
    }
    from->Release();
    into->Release();
}

// Gives the child back to the caller, who then owns it; nothing is deleted. Returns false for null
// or for a view that is not a direct child.
bool BView::RemoveChild(BView* child) {
    Data& d = *fData;
    CheckLocked(d.window, "BView::RemoveChild");
    if (child == nullptr || child->fData->parent != this) return false;
    // Both passes run while the child is still linked, so Parent() and Window() keep answering
    // inside its detach hooks.
    if (child->fData->window != nullptr) {
        child->_Detach();
        child->_CallAllDetached();
    }
    std::erase(d.children, child);
    child->fData->parent = nullptr;
    // A QWidget without a parent is a window of its own, so it is hidden and stays so until
    // another AddChild.
    fData->queue->Post([widget = child->fData->widget] {
        widget->hide();
        widget->setParent(nullptr);
    });
    return true;
}

bool BView::RemoveSelf() { return fData->parent != nullptr && fData->parent->RemoveChild(this); }

int32 BView::CountChildren() const { return int32(fData->children.size()); }

BView* BView::ChildAt(int32 index) const {
    if (index < 0 || index >= CountChildren()) return nullptr;
    return fData->children[size_t(index)];
}

BView* BView::NextSibling() const {
    if (fData->parent == nullptr) return nullptr;
    const auto& siblings = fData->parent->fData->children;
    auto at = std::find(siblings.begin(), siblings.end(), this);
    return at == siblings.end() || at + 1 == siblings.end() ? nullptr : *(at + 1);
}

BView* BView::PreviousSibling() const {
    if (fData->parent == nullptr) return nullptr;
    const auto& siblings = fData->parent->fData->children;
    auto at = std::find(siblings.begin(), siblings.end(), this);
    return at == siblings.end() || at == siblings.begin() ? nullptr : *(at - 1);
}

BView* BView::Parent() const { return fData->parent; }
BWindow* BView::Window() const { return fData->window; }

BView* BView::FindView(const char* name) const {
    if (name == nullptr) return nullptr;
    if (Name() != nullptr && strcmp(Name(), name) == 0) return const_cast<BView*>(this);
    for (BView* child : fData->children)
        if (BView* found = child->FindView(name)) return found;
    return nullptr;
}

// Runs with the window locked: AttachedToWindow top-down. Children added by a hook are attached
// by their own AddChild and passed over here.
void BView::_Attach(BWindow* window) {
    Data& d = *fData;
    if (d.attached) return;
    // The window and the handler are set before the hook, so AttachedToWindow can use Window(),
    // and a child it adds is attached at once because AddChild sees the window.
    d.window = window;
    d.attached = true;
    d.allAttached = false;
    window->AddHandler(this);
    window->_ViewAttached(this);
    AttachedToWindow();
    // Goes by index and reads the size again at each step, because a hook may add children and
    // make the vector reallocate, which would invalidate iterators.
    for (size_t i = 0; i < d.children.size(); ++i) d.children[i]->_Attach(window);
    // needsDraw may be set already, but without a window no update was asked for; this call asks
    // for one.
    Invalidate();
}

void BView::_CallAllAttached() {
    Data& d = *fData;
    // A child added inside a hook has been through both passes in its own AddChild, so it is
    // skipped here and does not get AllAttached twice.
    if (d.allAttached || !d.attached) return;
    d.allAttached = true;
    for (size_t i = 0; i < d.children.size(); ++i) d.children[i]->_CallAllAttached();
    AllAttached();
}

void BView::_Detach() {
    Data& d = *fData;
    if (!d.attached) return;
    // The state is left as it is: the window must still be there for the hooks, and
    // _CallAllDetached needs `attached` to be true to do its part.
    DetachedFromWindow();
    for (size_t i = 0; i < d.children.size(); ++i) d.children[i]->_Detach();
}

void BView::_CallAllDetached() {
    Data& d = *fData;
    if (!d.attached) return;
    for (size_t i = 0; i < d.children.size(); ++i) d.children[i]->_CallAllDetached();
    AllDetached();
    // These calls need d.window, so it is cleared only after them. The children have left already,
    // as the loop above runs first.
    d.window->_ViewDetached(this);
    d.window->RemoveHandler(this);
    d.window = nullptr;
    d.attached = false;
    d.allAttached = false;
    d.needsDraw = true;
}

// Geometry.

BRect BView::Frame() const { return fData->frame; }

// The frame's size placed at the scrolling origin. With frame (10, 10, 110, 60) and origin (0, 50)
// the bounds are (0, 50, 100, 100).
BRect BView::Bounds() const {
    const Data& d = *fData;
    return BRect(d.origin.x, d.origin.y, d.origin.x + d.frame.Width(),
                 d.origin.y + d.frame.Height());
}

void BView::MoveTo(BPoint where) {
    Data& d = *fData;
    CheckLocked(d.window, "BView::MoveTo");
    if (where == d.frame.LeftTop()) return;
    d.frame.OffsetTo(where.x, where.y);
    _PushGeometry();
    _PostFrameEvent(B_VIEW_MOVED);
}

void BView::MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
void BView::MoveBy(float dx, float dy) { MoveTo(fData->frame.left + dx, fData->frame.top + dy); }

void BView::ResizeTo(float width, float height) {
    Data& d = *fData;
    CheckLocked(d.window, "BView::ResizeTo");
    // Measured before the frame changes, because the children follow the difference and not the
    // new size. For frame (10, 20, 110, 70), ResizeTo(150, 50) gives dw 50 and dh 0, and the right
    // edge becomes 160.
    float dw = width - d.frame.Width(), dh = height - d.frame.Height();
    if (dw == 0 && dh == 0) return;
    d.frame.right = d.frame.left + width;
    d.frame.bottom = d.frame.top + height;
    for (BView* child : d.children) child->_ParentResized(dw, dh);
    _PushGeometry();
    _PostFrameEvent(B_VIEW_RESIZED);
    Invalidate();
}

void BView::ResizeBy(float dw, float dh) {
    ResizeTo(fData->frame.Width() + dw, fData->frame.Height() + dh);
}

// The parent grew by dw, dh: follow the resizing mode.
void BView::_ParentResized(float dw, float dh) {
    Data& d = *fData;
    // Position and size are applied separately, so each posts its own event. A child that only
    // moves, say from left 150 to 200 at the same width, gets B_VIEW_MOVED alone, and ResizeTo
    // returns without a redraw.
    BRect next = FollowResize(d.frame, d.resizingMode, dw, dh);
    if (next.LeftTop() != d.frame.LeftTop()) {
        d.frame.OffsetTo(next.left, next.top);
        _PushGeometry();
        _PostFrameEvent(B_VIEW_MOVED);
    }
    ResizeTo(next.Width(), next.Height());
}

void BView::ScrollTo(BPoint where) {
    Data& d = *fData;
    CheckLocked(d.window, "BView::ScrollTo");
    if (where == d.origin) return;
    d.origin = where;
    // The view's own widget stays in place; the children's widgets move, though their frames do
    // not change, so no B_VIEW_MOVED is posted. The new origin reaches this view's widget with the
    // next ViewPaint.
    for (BView* child : d.children) child->_PushGeometry();
    Invalidate();
}

void BView::ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
void BView::ScrollBy(float dx, float dy) { ScrollTo(fData->origin.x + dx, fData->origin.y + dy); }

uint32 BView::ResizingMode() const { return fData->resizingMode; }
void BView::SetResizingMode(uint32 mode) { fData->resizingMode = mode & 0xffff; }
uint32 BView::Flags() const { return fData->flags; }
void BView::SetFlags(uint32 flags) { fData->flags = flags & 0xffff0000u; }

void BView::Show() {
    Data& d = *fData;
    if (!d.hidden) return;
    d.hidden = false;
    // Without a parent only the flag changes; AddChild reads it when the view joins a tree.
    if (d.parent != nullptr) fData->queue->Post([widget = d.widget] { widget->show(); });
}

void BView::Hide() {
    Data& d = *fData;
    if (d.hidden) return;
    d.hidden = true;
    fData->queue->Post([widget = d.widget] { widget->hide(); });
}

bool BView::_HiddenItself() const { return fData->hidden; }

bool BView::IsHidden() const {
    for (const BView* view = this; view != nullptr; view = view->fData->parent)
        if (view->fData->hidden) return true;
    // A view outside any window counts as hidden.
    return fData->window == nullptr || fData->window->IsHidden();
}

// Places the widget in its parent's widget: the frame less the parent's scrolling.
void BView::_PushGeometry() {
    Data& d = *fData;
    // A child at (10, 80) in a parent scrolled to (0, 50) has its widget at (10, 30).
    BPoint offset = d.parent != nullptr ? d.parent->fData->origin : BPoint();
    QRect geometry = RectToQt(d.frame.OffsetByCopy(-offset.x, -offset.y));
    fData->queue->Post([widget = d.widget, geometry] { widget->setGeometry(geometry); });
}

void BView::_PostFrameEvent(uint32 what) {
    Data& d = *fData;
    if (d.window == nullptr || (d.flags & B_FRAME_EVENTS) == 0) return;
    BMessage event(what);
    // The event names the view but does not carry the new frame.
    event.AddPointer(kViewField, this);
    d.window->PostMessage(&event);
}

// Window coordinates are the top view's: a view's point goes up through each parent.
BPoint BView::_ToWindow(BPoint point) const {
    for (const BView* view = this; view->fData->parent != nullptr; view = view->fData->parent)
        point = view->ConvertToParent(point);
    return point;
}

// Going up the tree only shifts a point, so subtracting the place where (0, 0) lands undoes it. If
// (0, 0) lands at (10, 15), window point (13, 22) is (3, 7) here.
BPoint BView::_FromWindow(BPoint point) const { return point - _ToWindow(BPoint()); }

BPoint BView::ConvertToScreen(BPoint point) const {
    BPoint window = fData->window != nullptr ? fData->window->Frame().LeftTop() : BPoint();
    return _ToWindow(point) + window;
}

void BView::ConvertToScreen(BPoint* point) const { *point = ConvertToScreen(*point); }

BRect BView::ConvertToScreen(BRect rect) const {
    return BRect(ConvertToScreen(rect.LeftTop()), ConvertToScreen(rect.RightBottom()));
}

void BView::ConvertToScreen(BRect* rect) const { *rect = ConvertToScreen(*rect); }

BPoint BView::ConvertFromScreen(BPoint point) const {
    BPoint window = fData->window != nullptr ? fData->window->Frame().LeftTop() : BPoint();
    return _FromWindow(point - window);
}

void BView::ConvertFromScreen(BPoint* point) const { *point = ConvertFromScreen(*point); }

BRect BView::ConvertFromScreen(BRect rect) const {
    return BRect(ConvertFromScreen(rect.LeftTop()), ConvertFromScreen(rect.RightBottom()));
}

void BView::ConvertFromScreen(BRect* rect) const { *rect = ConvertFromScreen(*rect); }

BPoint BView::ConvertToParent(BPoint point) const {
    // With frame corner (10, 20) and origin (0, 5), point (3, 7) becomes (13, 22) in the parent.
    return point - fData->origin + fData->frame.LeftTop();
}

BPoint BView::ConvertFromParent(BPoint point) const {
    return point - fData->frame.LeftTop() + fData->origin;
}

BRect BView::ConvertToParent(BRect rect) const {
    return BRect(ConvertToParent(rect.LeftTop()), ConvertToParent(rect.RightBottom()));
}

BRect BView::ConvertFromParent(BRect rect) const {
    return BRect(ConvertFromParent(rect.LeftTop()), ConvertFromParent(rect.RightBottom()));
}

void BView::GetClippingRegion(BRegion* region) const {
    if (region == nullptr) return;
    region->MakeEmpty();
    if (IsHidden()) return;
    // In window coordinates: the bounds, cut by every parent's (the top view's are the
    // window's bounds), then back into this view's.
    BPoint shift = _ToWindow(BPoint());
    BRect visible = Bounds().OffsetByCopy(shift.x, shift.y);
    for (const BView* parent = fData->parent; parent != nullptr; parent = parent->fData->parent) {
        BPoint parentShift = parent->_ToWindow(BPoint());
        visible = visible & parent->Bounds().OffsetByCopy(parentShift.x, parentShift.y);
    }
    // Happens when a parent's bounds leave nothing of the view; the region was emptied above and
    // stays so.
    if (!visible.IsValid()) return;
    region->Set(visible.OffsetByCopy(-shift.x, -shift.y));
    // Children's frames are already in this view's coordinates, so they need no shift. Hidden
    // children cover nothing.
    for (const BView* child : fData->children)
        if (!child->fData->hidden) region->Exclude(child->Frame());
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool) {
    BPoint screen;
    PointerState::Get(&screen, buttons);
    if (location != nullptr) *location = ConvertFromScreen(screen);
}

// Colours and drawing state.

void BView::SetViewColor(rgb_color color) {
    if (fData->viewColor == color) return;
    fData->viewColor = color;
    Invalidate();
}

void BView::SetViewColor(uchar red, uchar green, uchar blue, uchar alpha) {
    SetViewColor(make_color(red, green, blue, alpha));
}

rgb_color BView::ViewColor() const { return fData->viewColor; }
// Changing the high or low colour, the drawing mode or the pen size asks for no redraw: they
// affect only operations recorded afterwards.
void BView::SetHighColor(rgb_color color) { fData->high = color; }
void BView::SetHighColor(uchar r, uchar g, uchar b, uchar a) {
    SetHighColor(make_color(r, g, b, a));
}
rgb_color BView::HighColor() const { return fData->high; }
void BView::SetLowColor(rgb_color color) { fData->low = color; }
void BView::SetLowColor(uchar r, uchar g, uchar b, uchar a) { SetLowColor(make_color(r, g, b, a)); }
rgb_color BView::LowColor() const { return fData->low; }
void BView::SetDrawingMode(drawing_mode mode) { fData->mode = mode; }
drawing_mode BView::DrawingMode() const { return fData->mode; }
// Zero, negative and NaN sizes all become 1. StrokeLine passes the size on; StrokeRect does not.
void BView::SetPenSize(float size) { fData->penSize = size > 0 ? size : 1; }
float BView::PenSize() const { return fData->penSize; }

void BView::SetFont(const BFont* font, uint32 mask) {
    if (font == nullptr) return;
    BFont& own = fData->font;
    // Only the parts named in the mask are taken from `font`; the view keeps its own values for
    // the rest.
    if (mask & B_FONT_FAMILY_AND_STYLE) own.SetFamilyAndStyle(font->Family(), font->Style());
    if (mask & B_FONT_SIZE) own.SetSize(font->Size());
    if (mask & B_FONT_FACE) own.SetFace(font->Face());
    fData->queue->Post([widget = fData->widget, font = own] { widget->setFont(FontToQt(font)); });
    // A font set while Draw records belongs to the picture being made (list rows set theirs);
    // asking for another draw then would draw for ever.
    if (fData->recording == nullptr) Invalidate();
}

void BView::GetFont(BFont* font) const {
    if (font != nullptr) *font = fData->font;
}

void BView::SetFontSize(float size) {
    BFont font(fData->font);
    font.SetSize(size);
    SetFont(&font, B_FONT_SIZE);
}

float BView::StringWidth(const char* string) const { return fData->font.StringWidth(string); }

float BView::StringWidth(const char* string, int32 length) const {
    return fData->font.StringWidth(string, length);
}

void BView::GetFontHeight(font_height* height) const { fData->font.GetHeight(height); }

// The view bitmap.

void BView::SetViewBitmap(const BBitmap* bitmap, uint32 followFlags, uint32 options) {
    if (bitmap == nullptr) {
        ClearViewBitmap();
        return;
    }
    BRect bounds = bitmap->Bounds();
    // The destination is the bitmap's size at 0, 0: bounds (5, 5, 20, 20) give (0, 0, 15, 15).
    SetViewBitmap(bitmap, bounds, bounds.OffsetToCopy(0, 0), followFlags, options);
}

void BView::SetViewBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect, uint32 followFlags,
                          uint32 options) {
    Data& d = *fData;
    if (bitmap == nullptr || !bitmap->IsValid()) {
        ClearViewBitmap();
        return;
    }
    d.viewBitmap = bitmap->_Pixels();
    // Counted from the bitmap's left-top corner from here on: with bounds starting at (10, 10),
    // source (12, 15, 20, 20) becomes (2, 5, 10, 10).
    d.viewBitmapSource = srcRect.OffsetByCopy(-bitmap->Bounds().left, -bitmap->Bounds().top);
    d.viewBitmapDestination = dstRect;
    d.viewBitmapFollow = followFlags;
    d.viewBitmapOptions = options;
    // The size now is what _UpdateIfNeeded later measures growth against, so it must be stored
    // together with the destination.
    d.viewBitmapWidth = d.frame.Width();
    d.viewBitmapHeight = d.frame.Height();
    Invalidate();
}

void BView::ClearViewBitmap() {
    if (fData->viewBitmap == nullptr) return;
    fData->viewBitmap.reset();
    Invalidate();
}

// Drawing.

void BView::MovePenTo(BPoint point) { fData->pen = point; }
void BView::MovePenTo(float x, float y) { MovePenTo(BPoint(x, y)); }
void BView::MovePenBy(float dx, float dy) { fData->pen += BPoint(dx, dy); }
BPoint BView::PenLocation() const { return fData->pen; }

void BView::_Record(PictureOp&& op) {
    Data& d = *fData;
    if (d.recording == nullptr) return;
    // Colours and mode are copied into each operation, so a change halfway through Draw leaves
    // what was recorded before it as it was.
    op.high = d.high;
    op.low = d.low;
    op.mode = d.mode;
    d.recording->push_back(std::move(op));
}

void BView::DrawString(const char* string) {
    if (string != nullptr) DrawString(string, int32(strlen(string)));
}

void BView::DrawString(const char* string, int32 length) {
    Data& d = *fData;
    if (string == nullptr || length <= 0 || d.recording == nullptr) return;
    PictureOp op;
    op.kind = PictureOp::kDrawString;
    // Stops at the terminating zero if that comes before `length`, so "abc" with length 10 records
    // three bytes.
    op.text.assign(string, strnlen(string, size_t(length)));
    op.start = d.pen;
    op.font = d.font;
    // Measured before the operation is moved away, since op.text can't be relied on after that.
    float width = d.font.StringWidth(op.text.c_str());
    _Record(std::move(op));
    d.pen.x += width;
}

void BView::DrawString(const char* string, BPoint location) {
    MovePenTo(location);
    DrawString(string);
}

void BView::FillRect(BRect rect, pattern fill) {
    PictureOp op;
    op.kind = PictureOp::kFillRect;
    op.rect = rect;
    op.fill = fill;
    _Record(std::move(op));
}

void BView::StrokeRect(BRect rect, pattern stroke) {
    PictureOp op;
    op.kind = PictureOp::kStrokeRect;
    op.rect = rect;
    // The pattern of outlines and lines travels in `fill` too.
    op.fill = stroke;
    _Record(std::move(op));
}

void BView::StrokeLine(BPoint start, BPoint end, pattern stroke) {
    PictureOp op;
    op.kind = PictureOp::kStrokeLine;
    op.start = start;
    op.end = end;
    op.fill = stroke;
    op.penSize = fData->penSize;
    _Record(std::move(op));
    // Lets StrokeLine(end) calls be chained: from (0, 0), lines to (10, 0) and then (10, 10) make
    // a connected path.
    fData->pen = end;
}

void BView::StrokeLine(BPoint end, pattern stroke) { StrokeLine(fData->pen, end, stroke); }

void BView::DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect) {
    // Tested here as well as in _Record, so that the pixels are not fetched when nothing records.
    if (bitmap == nullptr || !bitmap->IsValid() || fData->recording == nullptr) return;
    PictureOp op;
    op.kind = PictureOp::kDrawBitmap;
    op.bitmap = bitmap->_Pixels();
    op.source = srcRect.OffsetByCopy(-bitmap->Bounds().left, -bitmap->Bounds().top);
    op.rect = dstRect;
    _Record(std::move(op));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect dstRect) {
    if (bitmap != nullptr) DrawBitmap(bitmap, bitmap->Bounds(), dstRect);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where) {
    if (bitmap == nullptr) return;
    BRect bounds = bitmap->Bounds();
    DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where.x, where.y));
}

// Draws at the pen but, unlike DrawString, leaves the pen where it was.
void BView::DrawBitmap(const BBitmap* bitmap) { DrawBitmap(bitmap, fData->pen); }

void BView::Invalidate(BRect) { Invalidate(); }

void BView::Invalidate() {
    Data& d = *fData;
    CheckLocked(d.window, "BView::Invalidate");
    // Just a mark, so several calls before the next update lead to one recording. It is kept
    // without a window too, and _Attach asks for the update then.
    d.needsDraw = true;
    if (d.window != nullptr) d.window->_RequestUpdate();
}

// Runs with the window locked: records the picture if the view asked for a draw, and hands it
// to the GUI thread, then does the same for the children.
void BView::_UpdateIfNeeded() {
    Data& d = *fData;
    if (d.needsDraw) {
        // Cleared before Draw runs, so an Invalidate made inside Draw counts as a request for
        // another one.
        d.needsDraw = false;
        // A new object for each update, handed over as const: the GUI thread can go on painting
        // from the previous one while this one is filled.
        auto paint = std::make_shared<ViewPaint>();
        // A view without B_WILL_DRAW has no Draw call and an empty picture, but its colour and
        // view bitmap are still sent.
        if (d.flags & B_WILL_DRAW) {
            std::vector<PictureOp> ops;
            d.recording = &ops;
            // The pen starts each Draw at (0, 0); colours, font, mode and pen size carry over from
            // whatever was set last.
            d.pen = BPoint();
            Draw(Bounds());
            // The list is a local variable, so the pointer must be cleared before it goes out of
            // scope.
            d.recording = nullptr;
            paint->ops = std::move(ops);
        }
        paint->viewColor = d.viewColor;
        paint->origin = d.origin;
        paint->width = d.frame.Width();
        paint->height = d.frame.Height();
        if (d.viewBitmap != nullptr) {
            paint->viewBitmap = d.viewBitmap;
            paint->viewBitmapSource = d.viewBitmapSource;
            // Worked out afresh from the stored destination and the total growth since it was set,
            // so repeated resizes do not add up: set at width 100 and now at 130, the bitmap
            // follows a growth of 30.
            paint->viewBitmapDestination = FollowResize(d.viewBitmapDestination, d.viewBitmapFollow,
                                                        d.frame.Width() - d.viewBitmapWidth,
                                                        d.frame.Height() - d.viewBitmapHeight);
            paint->viewBitmapOptions = d.viewBitmapOptions;
        }
        fData->queue->Post([widget = d.widget, paint = std::shared_ptr<const ViewPaint>(paint)] {
            widget->SetPaint(paint);
        });
    }
    // Runs even when this view needed no draw, as a child may have asked on its own. It goes by
    // index because a child's Draw is subclass code that may change the list.
    for (size_t i = 0; i < d.children.size(); ++i) d.children[i]->_UpdateIfNeeded();
}
