#include "BMenuBar.h"

#include <QMenu>
#include <QMenuBar>

#include "BWindow.h"
#include "GuiThread.h"
#include "ViewWidget.h"

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout),
      fResizeToFit(resizeToFit) {
    GuiThread::Call([&] {
        fBar = new QMenuBar();
        fBar->setNativeMenuBar(false);
        _Widget()->SetContent(fBar);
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

void BMenuBar::_TreeChanged() {
    std::vector<_Entry> entries = _Entries();
    GuiThread::Call([&] {
        // Menus of the old state go once Qt is done with them: one may be open right now.
        for (QMenu* old : fBar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
            fBar->removeAction(old->menuAction());
            old->deleteLater();
        }
        fBar->clear();
        for (const _Entry& entry : entries) {
            if (entry.separator) {
                fBar->addSeparator();
            } else if (entry.hasSubmenu) {
                QMenu* menu = new QMenu(QString::fromStdString(entry.label), fBar);
                menu->setEnabled(entry.enabled);
                _FillQtMenu(menu, entry.children, _Widget());
                fBar->addMenu(menu);
            } else {
                fBar->addAction(_MakeQtAction(entry, fBar, _Widget()));
            }
        }
    });
}
