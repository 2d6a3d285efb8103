/*
 * Paints a view from its recorded drawing and turns Qt's input into messages for the view's
 * window. SetPaint swaps in an immutable ViewPaint; paintEvent then replays it in view
 * coordinates, as often as Qt asks, without calling the view. Input goes the other way: the
 * handlers add the paint's origin to mouse positions, build a BMessage and hand it to
 * _PostToWindow, which names the view and posts to the enclosing WindowWidget. The BView pointer
 * is only passed along here, not followed.
 */
#include "ViewWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "Accessibility.h"
#include "AppDefs.h"
#include "BMessage.h"
#include "GuiThread.h"
#include "InterfaceMessages.h"
#include "OS.h"
#include "QtConvert.h"
#include "WindowWidget.h"

namespace {

// A pixel's rectangle for an inclusive BRect: (0, 0, 9, 9) covers ten by ten pixels.
QRectF PixelRect(BRect rect) {
    return QRectF(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
}

bool IsSolid(const pattern& fill, uint8 value) {
    for (uint8 row : fill.data)
        if (row != value) return false;
    return true;
}

// The brush of a pattern: set bits in the high colour, clear bits in the low one, or left
// out under B_OP_OVER. Aligned to the view's coordinates by the painter's translation.
QBrush PatternBrush(const PictureOp& op) {
    // Solid patterns need no tile. An all-clear pattern under B_OP_OVER does not take the second
    // shortcut: it must leave the background alone, which the transparent tile below does.
    if (IsSolid(op.fill, 0xff)) return QBrush(ColorToQt(op.high));
    if (IsSolid(op.fill, 0x00) && op.mode != B_OP_OVER) return QBrush(ColorToQt(op.low));
    QImage tile(8, 8, QImage::Format_ARGB32);
    QRgb high = ColorToQt(op.high).rgba();
    QRgb low = op.mode == B_OP_OVER ? qRgba(0, 0, 0, 0) : ColorToQt(op.low).rgba();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, (op.fill.data[y] >> (7 - x)) & 1 ? high : low);
    return QBrush(tile);
}

// The image uses the pixels' memory without copying it, so pixels must outlive the image. Rows
// follow each other without padding, four bytes to a pixel.
QImage ImageOf(const BitmapPixels& pixels) {
    return QImage(reinterpret_cast<const uchar*>(pixels.argb.data()), pixels.width, pixels.height,
                  pixels.width * 4, QImage::Format_ARGB32);
}

void Replay(QPainter& painter, const PictureOp& op) {
    switch (op.kind) {
        case PictureOp::kFillRect:
            painter.fillRect(PixelRect(op.rect), PatternBrush(op));
            break;
        case PictureOp::kStrokeRect: {
            QBrush brush = PatternBrush(op);
            BRect r = op.rect;
            // Four filled strips, one pixel thick, instead of a pen: they stay inside the
            // inclusive rectangle, are not blurred by pen alignment, and take the pattern.
            painter.fillRect(PixelRect(BRect(r.left, r.top, r.right, r.top)), brush);
            painter.fillRect(PixelRect(BRect(r.left, r.bottom, r.right, r.bottom)), brush);
            painter.fillRect(PixelRect(BRect(r.left, r.top, r.left, r.bottom)), brush);
            painter.fillRect(PixelRect(BRect(r.right, r.top, r.right, r.bottom)), brush);
            break;
        }
        case PictureOp::kStrokeLine: {
            // How far a thick line reaches to each side of its path: with penSize 3 this is 1, so
            // a vertical line at x = 10 covers columns 9 to 11. The ends are lengthened by the
            // same amount.
            float half = std::floor((op.penSize - 1) / 2);
            if (op.start.x == op.end.x || op.start.y == op.end.y) {
                BRect line(
                    std::min(op.start.x, op.end.x) - half, std::min(op.start.y, op.end.y) - half,
                    std::max(op.start.x, op.end.x) + half, std::max(op.start.y, op.end.y) + half);
                painter.fillRect(PixelRect(line), PatternBrush(op));
            } else {
                painter.setPen(QPen(ColorToQt(op.high), op.penSize));
                // Integer coordinates name pixels, while Qt's name the corners between them; the
                // half moves each end to its pixel's centre, (3, 4) to (3.5, 4.5).
                painter.drawLine(QPointF(op.start.x + 0.5, op.start.y + 0.5),
                                 QPointF(op.end.x + 0.5, op.end.y + 0.5));
            }
            break;
        }
        case PictureOp::kDrawString:
            painter.setFont(FontToQt(op.font));
            painter.setPen(ColorToQt(op.high));
            painter.drawText(QPointF(op.start.x, op.start.y), QString::fromStdString(op.text));
            break;
        case PictureOp::kDrawBitmap:
            if (op.bitmap != nullptr && op.bitmap->width > 0)
                painter.drawImage(PixelRect(op.rect), ImageOf(*op.bitmap), PixelRect(op.source));
            break;
    }
}

// The view bitmap at its destination, repeated across the view along the tiled directions.
void PaintViewBitmap(QPainter& painter, const ViewPaint& paint) {
    QImage image = ImageOf(*paint.viewBitmap);
    QRectF source = PixelRect(paint.viewBitmapSource);
    QRectF destination = PixelRect(paint.viewBitmapDestination);
    // An empty destination would divide by zero below and keep the tiling loops from advancing.
    if (destination.width() <= 0 || destination.height() <= 0) return;
    QRectF view = PixelRect(BRect(paint.origin.x, paint.origin.y, paint.origin.x + paint.width,
                                  paint.origin.y + paint.height));
    bool tileX = paint.viewBitmapOptions & B_TILE_BITMAP_X;
    bool tileY = paint.viewBitmapOptions & B_TILE_BITMAP_Y;
    double x0 = destination.left(), y0 = destination.top();
    // Moves the first tile by whole widths to the view's left edge or less than one width before
    // it, keeping the phase. With the view at 0 and tiles 10 wide, a destination at 25 gives
    // ceil(2.5) = 3 steps back, to -5; one at -25 gives -2, also to -5.
    if (tileX) x0 -= std::ceil((x0 - view.left()) / destination.width()) * destination.width();
    if (tileY) y0 -= std::ceil((y0 - view.top()) / destination.height()) * destination.height();
    for (double y = y0; y < view.bottom(); y += destination.height()) {
        for (double x = x0; x < view.right(); x += destination.width()) {
            painter.drawImage(QRectF(x, y, destination.width(), destination.height()), image,
                              source);
            // A direction that is not tiled gets a single pass, at the destination itself.
            if (!tileX) break;
        }
        if (!tileY) break;
    }
}

uint32 Buttons(Qt::MouseButtons buttons) {
    uint32 result = 0;
    if (buttons & Qt::LeftButton) result |= B_PRIMARY_MOUSE_BUTTON;
    if (buttons & Qt::RightButton) result |= B_SECONDARY_MOUSE_BUTTON;
    if (buttons & Qt::MiddleButton) result |= B_TERTIARY_MOUSE_BUTTON;
    return result;
}

uint32 Modifiers(Qt::KeyboardModifiers modifiers) {
    uint32 result = 0;
    if (modifiers & Qt::ShiftModifier) result |= B_SHIFT_KEY;
    // Qt's Control sets both bits, so a view testing for either one sees the key.
    if (modifiers & Qt::ControlModifier) result |= B_COMMAND_KEY | B_CONTROL_KEY;
    if (modifiers & Qt::AltModifier) result |= B_OPTION_KEY;
    return result;
}

}  // namespace

ViewWidget::ViewWidget(BView* view) : fView(view) {
    QB_ASSERT_GUI_THREAD("ViewWidget");
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

ViewWidget::~ViewWidget() { QB_ASSERT_GUI_THREAD("~ViewWidget"); }

// The widget that stands for the view by name: one set explicitly comes first, then the content,
// then this widget. The cast is needed because a const method returns a mutable widget.
QWidget* ViewWidget::NamedWidget() const {
    if (fNamed != nullptr) return fNamed;
    return fContent != nullptr ? fContent : const_cast<ViewWidget*>(this);
}

// The items are made once, so role counts on the first call only; childWidgetsShown is taken anew
// on each call.
AccessibleItems& ViewWidget::MakeItems(QAccessible::Role role, bool childWidgetsShown) {
    if (fItems == nullptr) fItems = std::make_unique<AccessibleItems>(this, role);
    fChildWidgetsShown = childWidgetsShown;
    return *fItems;
}

BPoint ViewWidget::PaintOrigin() const { return fPaint != nullptr ? fPaint->origin : BPoint(); }

void ViewWidget::SetContent(QWidget* content) {
    QB_ASSERT_GUI_THREAD("ViewWidget::SetContent");
    fContent = content;
    content->setParent(this);
    content->setGeometry(rect());
    // Qt hides a widget when its parent changes, so it has to be shown again. resizeEvent keeps
    // its size in step from here on.
    content->show();
}

void ViewWidget::SetPaint(std::shared_ptr<const ViewPaint> paint) {
    QB_ASSERT_GUI_THREAD("ViewWidget::SetPaint");
    fPaint = std::move(paint);
    // Only schedules the repaint; several paints set before it runs end in one repaint with the
    // last.
    update();
}

// Wraps the event in an envelope, so that the window gets the view pointer beside the event and
// the event itself stays unchanged.
void ViewWidget::PostEvent(const BMessage& event) {
    QB_ASSERT_GUI_THREAD("ViewWidget::PostEvent");
    BMessage message(kMsgWidgetEvent);
    message.AddMessage(kEventField, &event);
    _PostToWindow(&message);
}

void ViewWidget::_PostToWindow(BMessage* message) {
    auto* window = dynamic_cast<WindowWidget*>(this->window());
    // Outside a WindowWidget there is nobody to receive the message, and it is dropped.
    if (window == nullptr) return;
    message->AddPointer(kViewField, fView);
    window->Post(message);
}

void ViewWidget::paintEvent(QPaintEvent*) {
    QB_ASSERT_GUI_THREAD("ViewWidget::paintEvent");
    if (fPaint == nullptr) return;
    QPainter painter(this);
    // Filled before the translation, since rect() is in widget coordinates. A view colour with
    // alpha 0 leaves what lies behind visible.
    if (fPaint->viewColor.alpha != 0) painter.fillRect(rect(), ColorToQt(fPaint->viewColor));
    // From here on, view coordinates: with origin (0, 100), a point at y = 130 lands at y = 30 of
    // the widget.
    painter.translate(-fPaint->origin.x, -fPaint->origin.y);
    if (fPaint->viewBitmap != nullptr && fPaint->viewBitmap->width > 0)
        PaintViewBitmap(painter, *fPaint);
    for (const PictureOp& op : fPaint->ops) Replay(painter, op);
}

void ViewWidget::resizeEvent(QResizeEvent*) {
    if (fContent != nullptr) fContent->setGeometry(rect());
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
    BPoint origin = fPaint != nullptr ? fPaint->origin : BPoint();
    BMessage message(B_MOUSE_DOWN);
    // The reverse of the painter's translation, using the origin of the paint now shown, so the
    // point matches what the user sees even if the view has scrolled since.
    message.AddPoint("where", PointFromQt(event->position()) + origin);
    message.AddInt32("buttons", int32(Buttons(event->buttons())));
    message.AddInt32("modifiers", int32(Modifiers(event->modifiers())));
    message.AddInt32("clicks", event->type() == QEvent::MouseButtonDblClick ? 2 : 1);
    message.AddInt64("when", system_time());
    _PostToWindow(&message);
}

// Qt sends this in place of the second press. The event keeps its type, from which mousePressEvent
// reports two clicks.
void ViewWidget::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    BPoint origin = fPaint != nullptr ? fPaint->origin : BPoint();
    BMessage message(B_MOUSE_UP);
    message.AddPoint("where", PointFromQt(event->position()) + origin);
    message.AddInt32("modifiers", int32(Modifiers(event->modifiers())));
    message.AddInt64("when", system_time());
    _PostToWindow(&message);
}

// A view that Tab stops at may draw where the focus is.
void ViewWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (fTabStop) PostEvent(BMessage(kMsgViewFocusChanged));
}

void ViewWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (fTabStop) PostEvent(BMessage(kMsgViewFocusChanged));
}

// Sends the key as bytes to the view, or ignores the event so that Qt offers it to the parent
// widget. Enter is left to a default button if the window has one.
void ViewWidget::keyPressEvent(QKeyEvent* event) {
    auto* window = dynamic_cast<WindowWidget*>(this->window());
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (window == nullptr || (enter && window->HasDefaultButton())) {
        event->ignore();
        return;
    }
    std::string bytes;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            bytes = std::string(1, B_ENTER);
            break;
        case Qt::Key_Escape:
            if (window->TakesEscape()) {  // the window closes on it
                event->ignore();
                return;
            }
            bytes = std::string(1, B_ESCAPE);
            break;
        case Qt::Key_Tab:
            event->ignore();  // focus navigation stays Qt's
            return;
        case Qt::Key_Backspace:
            bytes = std::string(1, B_BACKSPACE);
            break;
        case Qt::Key_Up:
            bytes = std::string(1, B_UP_ARROW);
            break;
        case Qt::Key_Down:
            bytes = std::string(1, B_DOWN_ARROW);
            break;
        case Qt::Key_Left:
            bytes = std::string(1, B_LEFT_ARROW);
            break;
        case Qt::Key_Right:
            bytes = std::string(1, B_RIGHT_ARROW);
            break;
        default:
            // Other keys send their text as UTF-8, so one key press may carry several bytes.
            bytes = event->text().toStdString();
            break;
    }
    // Keys without text, such as Shift alone, are not reported to the view.
    if (bytes.empty()) {
        event->ignore();
        return;
    }
    BMessage message(B_KEY_DOWN);
    message.AddString("bytes", bytes.c_str());
    message.AddInt32("modifiers", int32(Modifiers(event->modifiers())));
    message.AddInt64("when", system_time());
    _PostToWindow(&message);
}
