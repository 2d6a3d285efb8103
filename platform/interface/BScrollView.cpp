/*
 * Wraps a target view in a border and scroll bars, then ties those bars to the scroll area inside
 * the target's widget. The constructor sizes the view from the target, queues the making and
 * placing of the bars, and only then takes the target in as a child. Attaching to a window queues
 * the binding, which mirrors range and value between each bar and the area's own hidden one.
 * Everything that touches a Qt widget runs through the queue, while drawing the border stays with
 * the view.
 */
#include "BScrollView.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

#include "GuiThread.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

namespace {

// Marks a scroll area whose bars are already mirrored, so that attaching the view again does not
// connect the signals a second time.
constexpr char kBoundProperty[] = "_qbScrollViewBound";

// A free function, because the result is needed for the base class before any member exists. With
// a plain border and only a horizontal bar, a target at (10, 10, 109, 59) grows to (9, 9, 110,
// 60), and the bar then takes the bottom to 74.
BRect FrameAround(const BView* target, bool horizontal, bool vertical, border_style border) {
    if (target == nullptr) return BRect(0, 0, 0, 0);
    float width = BScrollView::BorderWidth(border);
    BRect frame = target->Frame();
    frame.InsetBy(-width, -width);
    if (vertical) frame.right += B_V_SCROLL_BAR_WIDTH;
    if (horizontal) frame.bottom += B_H_SCROLL_BAR_HEIGHT;
    return frame;
}

// Keeps the bars along the right and bottom edges, inside the border, whenever the scroll view's
// widget changes size. GUI thread only.
class BarPlacer : public QObject {
public:
    // The owner is also the QObject parent, so the placer is deleted along with the widget it
    // watches. A bar that was not asked for is null.
    BarPlacer(QWidget* owner, QScrollBar* vertical, QScrollBar* horizontal, int border)
        : QObject(owner), fVertical(vertical), fHorizontal(horizontal), fBorder(border) {}

    // Returning false lets the widget go on to handle the event itself. The cast holds because the
    // filter is installed on a widget only.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) Place(static_cast<QWidget*>(watched)->size());
        return false;
    }

    // With size 346 x 82, a border of 2 and only a vertical bar, the bar lands at x = 346 - 2 - 14
    // = 330, y = 2, and is 14 wide and 78 high. With both bars, each gives up 14 pixels of length,
    // which leaves the corner between them free.
    void Place(QSize size) {
        int across = int(B_V_SCROLL_BAR_WIDTH), down = int(B_H_SCROLL_BAR_HEIGHT);
        int inner = size.width() - 2 * fBorder, innerHeight = size.height() - 2 * fBorder;
        if (fVertical != nullptr)
            fVertical->setGeometry(size.width() - fBorder - across, fBorder, across,
                                   innerHeight - (fHorizontal != nullptr ? down : 0));
        if (fHorizontal != nullptr)
            fHorizontal->setGeometry(fBorder, size.height() - fBorder - down,
                                     inner - (fVertical != nullptr ? across : 0), down);
    }

private:
    QScrollBar* fVertical;
    QScrollBar* fHorizontal;
    int fBorder;
};

// Makes ours show and drive theirs: same range, steps and value, both ways. GUI thread only.
void Mirror(QScrollBar* ours, QScrollBar* theirs) {
    auto follow = [ours, theirs] {
        // The range goes in before the value, because a QScrollBar clamps its value to the range
        // it has at that moment.
        ours->setRange(theirs->minimum(), theirs->maximum());
        ours->setPageStep(theirs->pageStep());
        ours->setSingleStep(theirs->singleStep());
        ours->setEnabled(theirs->maximum() > theirs->minimum());
        ours->setValue(theirs->value());
    };
    // The first copy runs before the connections exist, so setting up our bar cannot move theirs.
    follow();
    QObject::connect(theirs, &QScrollBar::rangeChanged, ours, follow);
    // The two value connections do not chase each other endlessly: setValue emits valueChanged
    // only when the value really changes.
    QObject::connect(theirs, &QScrollBar::valueChanged, ours, &QScrollBar::setValue);
    QObject::connect(ours, &QScrollBar::valueChanged, theirs, &QScrollBar::setValue);
}

// The target's own scrolling widget: the scroll area nearest the target's widget.
QAbstractScrollArea* FindScrollArea(QWidget* root) {
    // Depth counts the objects between an area and the root, so a direct child has 0 and one
    // inside a child's widget has 1. The smallest depth wins, the first found on a tie, and null
    // means there is no area at all.
    QAbstractScrollArea* best = nullptr;
    int bestDepth = 0;
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        int depth = 0;
        for (QObject* up = area->parent(); up != nullptr && up != root; up = up->parent()) ++depth;
        if (best == nullptr || depth < bestDepth) {
            best = area;
            bestDepth = depth;
        }
    }
    return best;
}

}  // namespace

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
                         bool horizontal, bool vertical, border_style border)
    : BView(FrameAround(target, horizontal, vertical, border), name, resizingMode, flags),
      fTarget(target),
      fBorder(border),
      fHorizontal(horizontal),
      fVertical(vertical) {
    int width = int(BorderWidth(border));
    ViewWidget* widget = _QueuedWidget();
    auto makeBar = [this, widget](Qt::Orientation direction) {
        return _Queue()->Create<QScrollBar>(
            [](QScrollBar* bar) {
                bar->setRange(0, 0);
                bar->setEnabled(false);
                bar->show();
            },
            direction, widget);
    };
    if (fVertical) fVerticalBar = makeBar(Qt::Vertical);
    if (fHorizontal) fHorizontalBar = makeBar(Qt::Horizontal);
    // Posted after the bars are created, since it uses them. Place is called once by hand because
    // the filter sees only later resizes.
    _Queue()->Post([widget, vertical = fVerticalBar, horizontal = fHorizontalBar, width] {
        auto* placer = new BarPlacer(widget, vertical, horizontal, width);
        widget->installEventFilter(placer);
        placer->Place(widget->size());
    });
    if (target != nullptr) {
        // The target's old frame has already been used for this view's own frame, so it can now
        // move to its place inside the border. It takes its position and resizing mode before it
        // becomes a child.
        target->MoveTo(BorderWidth(border), BorderWidth(border));
        target->SetResizingMode(B_FOLLOW_ALL_SIDES);
        AddChild(target);
    }
}

BScrollView::~BScrollView() = default;

// The bars bind to the target's scrolling widget once, when it first shows in a window.
void BScrollView::AttachedToWindow() {
    if (Parent() != nullptr) SetLowColor(Parent()->ViewColor());
    if (fTarget == nullptr) return;
    _Queue()->Post(
        [target = fTarget->_QueuedWidget(), vertical = fVerticalBar, horizontal = fHorizontalBar] {
            QAbstractScrollArea* area = FindScrollArea(target);
            if (area == nullptr || area->property(kBoundProperty).toBool()) return;
            area->setProperty(kBoundProperty, true);
            if (vertical != nullptr) {
                // The area's own bar is only hidden: it still keeps the range and value that
                // Mirror follows.
                area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                Mirror(vertical, area->verticalScrollBar());
            }
            if (horizontal != nullptr) {
                area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                Mirror(horizontal, area->horizontalScrollBar());
            }
        });
}

void BScrollView::Draw(BRect) {
    if (fBorder == B_NO_BORDER) return;
    rgb_color high = HighColor();
    BRect bounds = Bounds();
    SetHighColor(make_color(120, 120, 120));
    StrokeRect(bounds);
    // The fancy border is a second, darker ring one pixel further in, which makes up its width of
    // 2.
    if (fBorder == B_FANCY_BORDER) {
        SetHighColor(make_color(80, 80, 80));
        StrokeRect(bounds.InsetByCopy(1, 1));
    }
    SetHighColor(high);
}

BView* BScrollView::Target() const { return fTarget; }

border_style BScrollView::Border() const { return fBorder; }

bool BScrollView::HasScrollBar(orientation direction) const {
    return direction == B_VERTICAL ? fVertical : fHorizontal;
}

float BScrollView::BorderWidth(border_style border) {
    switch (border) {
        case B_FANCY_BORDER:
            return 2;
        case B_PLAIN_BORDER:
            return 1;
        case B_NO_BORDER:
            break;
    }
    return 0;
}
