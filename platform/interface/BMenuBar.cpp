#include "BMenuBar.h"

#include <QApplication>
#include <QMenuBar>
#include <QStyleOption>
#include <algorithm>

#include "ApplicationStyle.h"
#include "BWindow.h"
#include "GuiThread.h"
#include "MenuMirror.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

namespace {

// The application's style with the tight items of a 17-pixel bar: no panel or margins, the
// items one font height and a pixel above and below, and the Alt key's way into the bar. Qt's own
// padding would make the items taller than the bar, and Qt moves items that do not fit into its
// overflow button, whose arrows come from the application's style like every other window's icons.
class CompactMenuBarStyle : public ApplicationStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_MenuBarPanelWidth:
            case PM_MenuBarVMargin:
            case PM_MenuBarHMargin:
                return 0;
            default:
                return ApplicationStyle::pixelMetric(metric, option, widget);
        }
    }

    // Alt pressed and released alone puts the bar in keyboard mode, its first menu lit, whatever
    // the desktop's style says.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return ApplicationStyle::styleHint(hint, option, widget, returnData);
    }

    // In keyboard mode the bar has the focus (Alt, or Escape out of a menu), and its lit menu is
    // drawn as an open one is, so the user sees where the arrows will go; under the pointer a
    // menu stays as the desktop's style draws it.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item != nullptr && (item->state & State_Selected) &&
            widget != nullptr && widget->hasFocus()) {
            QStyleOptionMenuItem lit(*item);
            lit.state |= State_Sunken;
            ApplicationStyle::drawControl(element, &lit, painter, widget);
            return;
        }
        ApplicationStyle::drawControl(element, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type != CT_MenuBarItem || size.isEmpty())
            return ApplicationStyle::sizeFromContents(type, option, size, widget);
        int height = size.height() + 2;
        if (widget != nullptr && widget->height() > 0) height = std::min(height, widget->height());
        return QSize(size.width() + 12, height);
    }
};

// One for every bar, for the life of the GUI. GUI thread only.
QStyle* MenuBarStyle() {
    static QStyle* style = [] {
        auto* compact = new CompactMenuBarStyle;
        compact->setParent(QCoreApplication::instance());
        return compact;
    }();
    return style;
}

}  // namespace

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout),
      fResizeToFit(resizeToFit) {
    fBar = _Queue()->Create<QMenuBar>([widget = _QueuedWidget()](QMenuBar* bar) {
        bar->setNativeMenuBar(false);
        bar->setStyle(MenuBarStyle());
        widget->SetContent(bar);
    });
    fFeed = std::make_unique<MenuFeed>(_Queue(),
                                       [bar = fBar, widget = _QueuedWidget()](MenuMirror* mirror) {
                                           mirror->Attach(bar, widget);
                                       });
}

BMenuBar::~BMenuBar() = default;

void BMenuBar::AttachedToWindow() {
    BMenu::AttachedToWindow();
    if (!fResizeToFit || Layout() != B_ITEMS_IN_ROW) return;
    // The frame gives the height; the width is the parent's, so the bar spans the window.
    float parentWidth =
        Parent() != nullptr ? Parent()->Bounds().Width() : Window()->Bounds().Width();
    ResizeTo(parentWidth - Frame().left, Bounds().Height());
}

void BMenuBar::_WidgetEvent(BMessage* event) {
    if (event->what == _kItemChosen) _ItemChosen(event);
}

MenuFeed* BMenuBar::_OwnFeed() const { return fFeed.get(); }
