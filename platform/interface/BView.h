// A rectangle of a window: it draws itself in Draw, holds child views, and is told about mouse
// clicks and resizes. Every method is called with the view's window locked (or, before the view
// is attached or its window's looper runs, by the one thread that builds it); the hooks run in the
// window's thread, or in the thread that holds the lock when they follow from its call (AddChild
// runs AttachedToWindow in the caller's thread).
//
// Drawing: the drawing calls (FillRect, StrokeRect, DrawString, DrawBitmap, ...) record into
// the view's picture while Draw runs. Draw runs when the window thread handles a pending update:
// after the view is attached, after Invalidate, after a resize. The finished picture is handed
// to the GUI thread, which paints the view colour, the view bitmap and then the picture whenever
// Qt asks, without waiting for the window. Drawing calls outside Draw draw nothing.
//
// Coordinates follow this API: a frame is in the parent's coordinates, right and bottom
// inclusive, so a frame (0, 0, 196, 329) covers 197 by 330 pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BFont.h"
#include "BHandler.h"
#include "BPoint.h"
#include "BRect.h"
#include "GraphicsDefs.h"
#include "InterfaceDefs.h"

class BBitmap;
class BMessage;
class BRegion;
class BWindow;
class ViewWidget;
class WidgetQueue;
struct PictureOp;

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    // Deletes the children first. A view must be removed from its window before it is deleted
    // unless the window itself is deleting it.
    ~BView() override;

    // Hooks.
    virtual void AttachedToWindow();
    // After AttachedToWindow of this view and of all its children.
    virtual void AllAttached();
    virtual void DetachedFromWindow();
    virtual void AllDetached();
    // Records the view's picture; updateRect is the part to draw (here always the bounds).
    virtual void Draw(BRect updateRect);
    // In view coordinates. The window's B_MOUSE_DOWN message is CurrentMessage() meanwhile:
    // "where", "buttons", "clicks", "modifiers", "when".
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    // A key pressed while the view has the focus; bytes is the key's UTF-8 text (B_ENTER,
    // B_ESCAPE, ... for those keys). Enter goes to the default button instead, when the window
    // has one.
    virtual void KeyDown(const char* bytes, int32 numBytes);
    // Called when the view's frame moved or its size changed, if it has B_FRAME_EVENTS.
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void MakeFocus(bool focus = true);
    bool IsFocus() const;
    void MessageReceived(BMessage* message) override;

    // The view tree. AddChild appends (or puts before `before`) and, when this view is in a
    // window, attaches the child's whole tree: AttachedToWindow top-down, then AllAttached
    // bottom-up. A child already in a tree is not added again.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    bool RemoveSelf();
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* NextSibling() const;
    BView* PreviousSibling() const;
    BView* Parent() const;
    BWindow* Window() const;
    // This view or the first descendant, depth first, with that name.
    BView* FindView(const char* name) const;

    // Geometry. Resizing a view moves and stretches its children after their resizing modes.
    BRect Frame() const;
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void MoveTo(float x, float y);
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dw, float dh);
    // Moves the bounds' left-top corner: the content scrolls, children with it.
    void ScrollTo(BPoint where);
    void ScrollTo(float x, float y);
    void ScrollBy(float dx, float dy);
    uint32 ResizingMode() const;
    void SetResizingMode(uint32 mode);
    uint32 Flags() const;
    void SetFlags(uint32 flags);
    void Show();
    void Hide();
    // True when this view or a parent is hidden, or the window is.
    bool IsHidden() const;

    BPoint ConvertToScreen(BPoint point) const;
    void ConvertToScreen(BPoint* point) const;
    BRect ConvertToScreen(BRect rect) const;
    void ConvertToScreen(BRect* rect) const;
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertFromScreen(BPoint* point) const;
    BRect ConvertFromScreen(BRect rect) const;
    void ConvertFromScreen(BRect* rect) const;
    BPoint ConvertToParent(BPoint point) const;
    BPoint ConvertFromParent(BPoint point) const;
    BRect ConvertToParent(BRect rect) const;
    BRect ConvertFromParent(BRect rect) const;
    // The visible part of the view in its own coordinates: its bounds cut by every parent's and
    // by the window's, less its children's frames; empty when the view or its window is hidden.
    void GetClippingRegion(BRegion* region) const;
    // The pointer in view coordinates, wherever it is on the screen, and the mouse buttons down
    // as the application's windows last saw them (both are current, so checkMessageQueue
    // changes nothing).
    void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);

    // Colours and drawing state.
    void SetViewColor(rgb_color color);
    void SetViewColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    rgb_color ViewColor() const;
    void SetHighColor(rgb_color color);
    void SetHighColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    rgb_color HighColor() const;
    void SetLowColor(rgb_color color);
    void SetLowColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    rgb_color LowColor() const;
    void SetDrawingMode(drawing_mode mode);
    drawing_mode DrawingMode() const;
    void SetPenSize(float size);
    float PenSize() const;

    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const;
    void SetFontSize(float size);
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetFontHeight(font_height* height) const;

    // The view bitmap is painted over the view colour and under the picture. The bitmap is
    // copied; followFlags (B_FOLLOW_* of the bitmap against the view) and the tiling options
    // say where it goes when the view's size changes. srcRect defaults to the bitmap's bounds,
    // dstRect to the same size at the view's left-top corner.
    void SetViewBitmap(const BBitmap* bitmap, uint32 followFlags = B_FOLLOW_TOP | B_FOLLOW_LEFT,
                       uint32 options = B_TILE_BITMAP);
    void SetViewBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect,
                       uint32 followFlags = B_FOLLOW_TOP | B_FOLLOW_LEFT,
                       uint32 options = B_TILE_BITMAP);
    void ClearViewBitmap();

    // Drawing calls; they record while Draw runs.
    void MovePenTo(BPoint point);
    void MovePenTo(float x, float y);
    void MovePenBy(float dx, float dy);
    BPoint PenLocation() const;
    // Draws at the pen (the baseline's left end) in the high colour and moves the pen to the
    // string's end.
    void DrawString(const char* string);
    void DrawString(const char* string, int32 length);
    void DrawString(const char* string, BPoint location);
    void FillRect(BRect rect, pattern fill = B_SOLID_HIGH);
    // A one-pixel outline along the rectangle's edge pixels.
    void StrokeRect(BRect rect, pattern stroke = B_SOLID_HIGH);
    void StrokeLine(BPoint start, BPoint end, pattern stroke = B_SOLID_HIGH);
    void StrokeLine(BPoint end, pattern stroke = B_SOLID_HIGH);
    // Scales srcRect of the bitmap into dstRect; transparent pixels leave what is below.
    void DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect);
    void DrawBitmap(const BBitmap* bitmap, BRect dstRect);
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap);

    // Asks for Draw in the window thread soon; any rectangle redraws the whole view.
    void Invalidate(BRect rect);
    void Invalidate();

    // Ours: the name a screen reader gives the view where no label or text of its own says what
    // it is (a field beside a separate text, a pop-up menu with a fixed title). It replaces
    // the name the view's label or text gives it; null or empty goes back to that.
    void SetAccessibleName(const char* name);
    const char* AccessibleName() const;

    // For the platform's own classes (see docs/interface-guide.md). The constructor queues the
    // widget's making on the view's queue and it lives as long as the view; touch it only on
    // the GUI thread (inside GuiThread::Call or a task of the queue). _Widget makes the widgets
    // of the view's window (or tree) first if they are still held (WidgetQueue); the view's own
    // tasks take the address from _QueuedWidget, which leaves them held.
    ViewWidget* _Widget() const;
    ViewWidget* _QueuedWidget() const;
    // Every GUI-thread task about this view's widgets goes through it.
    const std::shared_ptr<WidgetQueue>& _Queue() const;

protected:
    // An event posted by this view's widget with ViewWidget::PostEvent; runs in the window's
    // thread with the window locked, only while the view is in that window.
    virtual void _WidgetEvent(BMessage* event);
    // The name the view's label or text gives it to a screen reader; empty for none.
    virtual std::string _DefaultAccessibleName() const;
    // Sends the view's accessible name to its widget (ViewWidget::NamedWidget); a view calls it
    // again when its label or text changes.
    virtual void _PushAccessibleName();

private:
    friend class BWindow;
    struct Data;
    std::unique_ptr<Data> fData;

    void _Attach(BWindow* window);
    void _Detach();
    void _CallAllAttached();
    void _CallAllDetached();
    void _ParentResized(float dw, float dh);
    void _UpdateIfNeeded();
    void _PushGeometry();
    void _JoinQueue(BView* child);
    void _PostFrameEvent(uint32 what);
    bool _HiddenItself() const;
    BPoint _ToWindow(BPoint point) const;
    BPoint _FromWindow(BPoint point) const;
    void _Record(PictureOp&& op);
};
