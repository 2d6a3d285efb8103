/*
 * Answers Qt's accessibility queries for windows and views, and works out the order in which Tab
 * visits a window's widgets. Factory picks the interface for a widget; a ViewAccessible lists the
 * view's items first and its child widgets after them. AccessibleItems is the state both interface
 * classes read: an ItemAccessible holds just a key and looks up its index at each call, so items
 * can shift without their interfaces being touched. An action goes the other way, as a message
 * posted to the owner, and changes nothing here.
 */
#include "Accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "BMessage.h"
#include "GuiThread.h"
#include "ViewWidget.h"
#include "WindowWidget.h"

namespace {

// One item of a view: a row, a tab, a drawn label. It asks its owner's items for everything, so
// it stays right as items come and go around it.
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(ViewWidget* owner, const void* key) : fOwner(owner), fKey(key) {}

    bool isValid() const override { return _Index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return fOwner != nullptr ? fOwner->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return fOwner != nullptr ? QAccessible::queryAccessibleInterface(fOwner.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // Only the name is given; a description, value or help text comes back empty, as does the name
    // of an item that is gone.
    QString text(QAccessible::Text t) const override {
        int index = _Index();
        if (t != QAccessible::Name || index < 0) return QString();
        return QString::fromStdString(fOwner->Items()->At(index).text);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        int index = _Index();
        if (index < 0) return QRect();
        QRect local = fOwner->Items()->RectOf(index);
        return QRect(fOwner->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override {
        return fOwner != nullptr ? fOwner->Items()->Role() : QAccessible::NoRole;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        int index = _Index();
        if (index < 0) {
            state.invalid = true;
            return state;
        }
        const AccessibleItems& items = *fOwner->Items();
        // A drawn label is static text, so it is never reported as selectable, selected or
        // focused.
        bool choosable = items.Role() != QAccessible::StaticText;
        state.selectable = choosable;
        state.focusable = choosable;
        state.selected = choosable && items.Selected() == index;
        state.focused = state.selected && fOwner->hasFocus();
        state.disabled = !fOwner->isEnabled();
        // In the widget's own coordinates, as RectOf is. With 100 pixels of height showing, a row
        // whose top is at 120 is offscreen though the view itself is visible.
        QRect shown = fOwner->visibleRegion().boundingRect();
        state.invisible = !fOwner->isVisible();
        state.offscreen = state.invisible || !items.RectOf(index).intersects(shown);
        return state;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found;
        if (fOwner == nullptr || !(match & QAccessible::Labelled)) return found;
        if (QWidget* field = fOwner->Items()->Labelled())
            found.append({QAccessible::queryAccessibleInterface(field), QAccessible::Labelled});
        return found;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is a second base at its own address, and Qt turns
        // the void pointer straight back into that type.
        if (type == QAccessible::ActionInterface && role() != QAccessible::StaticText)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // A row or a tab is chosen by focusing it and pressed as a double click or Enter does.
    QStringList actionNames() const override {
        if (role() == QAccessible::PageTab) return {pressAction()};
        return {setFocusAction(), pressAction()};
    }
    void doAction(const QString& name) override {
        if (_Index() < 0) return;
        // Pressing a tab is sent as a plain selection: "press" gives invoke true for a list row
        // but false for a tab, and "set focus" gives false for both.
        bool invoke = name == pressAction() && role() != QAccessible::PageTab;
        if (name != pressAction() && name != setFocusAction()) return;
        if (role() == QAccessible::ListItem) fOwner->setFocus(Qt::OtherFocusReason);
        // The key is passed, not the index, because the view handles the message later, when the
        // rows may have moved.
        fOwner->Items()->Act(fKey, invoke);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Becomes null when the widget is destroyed, so an interface that outlives its widget turns
    // invalid instead of reaching into freed memory.
    QPointer<ViewWidget> fOwner;
    const void* const fKey;

    // Searched afresh at each call. -1 stands for a destroyed widget, a view without items and a
    // key no longer listed, so callers need just one test.
    int _Index() const {
        if (fOwner == nullptr || fOwner->Items() == nullptr) return -1;
        return fOwner->Items()->IndexOf(fKey);
    }
};

// A view's widget: the role its view gave it, the items it shows (before its child widgets,
// which a list keeps to itself).
class ViewAccessible : public QAccessibleWidget {
public:
    explicit ViewAccessible(ViewWidget* widget)
        : QAccessibleWidget(widget, widget->AccessibleRole()) {}

    ViewWidget* View() const { return static_cast<ViewWidget*>(widget()); }

    QAccessible::Role role() const override { return View()->AccessibleRole(); }

    int childCount() const override {
        return _ItemCount() + (View()->ShowsChildWidgets() ? QAccessibleWidget::childCount() : 0);
    }

    // With 3 items and 2 child widgets, indices 0 to 2 are items, and 4 becomes index 1 of the
    // base class. childCount and indexOfChild must keep the same order.
    QAccessibleInterface* child(int index) const override {
        int items = _ItemCount();
        if (index < 0) return nullptr;
        if (index < items) return View()->Items()->Interface(index);
        if (!View()->ShowsChildWidgets()) return nullptr;
        return QAccessibleWidget::child(index - items);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        // Item interfaces return null from object(), which tells them from widgets. Items with id
        // 0 are skipped: they have no interface yet, so none of them can be the child asked about.
        if (child->object() == nullptr) {
            AccessibleItems* items = View()->Items();
            for (int i = 0; items != nullptr && i < items->Count(); ++i)
                if (items->At(i).id != 0 &&
                    QAccessible::accessibleInterface(items->At(i).id) == child)
                    return i;
            return -1;
        }
        if (!View()->ShowsChildWidgets()) return -1;
        int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? -1 : index + _ItemCount();
    }

    // The point is in screen coordinates and is mapped to the widget's for the items, while the
    // base class takes it unmapped. Items win over child widgets.
    QAccessibleInterface* childAt(int x, int y) const override {
        if (AccessibleItems* items = View()->Items()) {
            QPoint local = View()->mapFromGlobal(QPoint(x, y));
            for (int i = 0; i < items->Count(); ++i)
                if (items->RectOf(i).contains(local)) return items->Interface(i);
        }
        return View()->ShowsChildWidgets() ? QAccessibleWidget::childAt(x, y) : nullptr;
    }

    // An item is no widget and cannot hold Qt's focus, so while the view has it the selected item
    // is reported as the focused one.
    QAccessibleInterface* focusChild() const override {
        AccessibleItems* items = View()->Items();
        if (items != nullptr && View()->hasFocus() && items->Selected() >= 0)
            return items->Interface(items->Selected());
        return QAccessibleWidget::focusChild();
    }

private:
    int _ItemCount() const { return View()->Items() != nullptr ? View()->Items()->Count() : 0; }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // Our widgets declare no meta-object of their own: Qt asks about them as QWidget.
    if (className != QLatin1String("QWidget")) return nullptr;
    if (auto* window = dynamic_cast<WindowWidget*>(object))
        return new QAccessibleWidget(
            window, window->IsDialog() ? QAccessible::Dialog : QAccessible::Window);
    if (auto* view = dynamic_cast<ViewWidget*>(object)) return new ViewAccessible(view);
    return nullptr;
}

// Visibility is asked relative to the window, so the chain is also right before the window is
// shown. A view can still decline through IsTabStop.
bool InChain(QWidget* widget, QWidget* window) {
    if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(window) ||
        !widget->isEnabled())
        return false;
    if (auto* view = dynamic_cast<ViewWidget*>(widget)) return view->IsTabStop();
    return true;
}

}  // namespace

AccessibleItems::AccessibleItems(ViewWidget* owner, QAccessible::Role role)
    : fOwner(owner), fRole(role) {}

// Deletes the interfaces from Qt's cache without announcing each item's end.
AccessibleItems::~AccessibleItems() {
    for (Item& item : fItems) _Forget(item);
}

int AccessibleItems::IndexOf(const void* key) const {
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].key == key) return int(i);
    return -1;
}

// The index must be in range; it is not checked. Rows are stacked from the scroll position: with
// the paint origin at 30 and rows 20 high, row 2 has its top at -30 + 20 + 20 = 10.
QRect AccessibleItems::RectOf(int index) const {
    const Item& item = fItems[size_t(index)];
    if (item.height <= 0) return item.rect;
    int top = -int(fOwner->PaintOrigin().y);
    for (int i = 0; i < index; ++i) top += fItems[size_t(i)].height;
    return QRect(0, top, fOwner->width(), item.height);
}

// Made on first request and then kept under its id, so later calls return the same object. Qt's
// cache owns it until _Forget.
QAccessibleInterface* AccessibleItems::Interface(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    Item& item = fItems[size_t(index)];
    if (item.id == 0)
        item.id = QAccessible::registerAccessibleInterface(new ItemAccessible(fOwner, item.key));
    return QAccessible::accessibleInterface(item.id);
}

void AccessibleItems::Insert(int index, const void* key, std::string text, int height, QRect rect) {
    index = std::clamp(index, 0, Count());
    fItems.insert(fItems.begin() + index, Item{key, std::move(text), height, rect, 0});
    // The selection stays on its item: with 2 selected, an insertion at 1 makes it 3. An empty
    // selection, -1, is below any index and stays.
    if (fSelected >= index) ++fSelected;
    // Comes after the insertion, because Interface(index) must find the new item in its place.
    _Announce(index, QAccessible::ObjectCreated);
}

void AccessibleItems::Remove(int index) {
    if (index < 0 || index >= Count()) return;
    // Must come first: the listener can still ask the item for its name and place, which the next
    // two steps take away.
    _Announce(index, QAccessible::ObjectDestroyed);
    _Forget(fItems[size_t(index)]);
    fItems.erase(fItems.begin() + index);
    if (fSelected == index)
        fSelected = -1;
    else if (fSelected > index)
        --fSelected;
}

// Works from the back, so no remaining item shifts, and each removal is still announced. The
// selection ends at -1.
void AccessibleItems::Clear() {
    while (!fItems.empty()) Remove(Count() - 1);
    fItems.shrink_to_fit();
}

void AccessibleItems::SetText(int index, std::string text) {
    if (index < 0 || index >= Count() || fItems[size_t(index)].text == text) return;
    fItems[size_t(index)].text = std::move(text);
    _Announce(index, QAccessible::NameChanged);
}

void AccessibleItems::SetHeight(int index, int height) {
    if (index >= 0 && index < Count()) fItems[size_t(index)].height = height;
}

void AccessibleItems::SetRect(int index, QRect rect) {
    if (index >= 0 && index < Count()) fItems[size_t(index)].rect = rect;
}

void AccessibleItems::Assign(const std::vector<Item>& wanted) {
    // Sizes are compared first, which keeps the key comparison within both lists.
    bool same = wanted.size() == fItems.size();
    for (size_t i = 0; same && i < wanted.size(); ++i) same = wanted[i].key == fItems[i].key;
    if (!same) {
        // This also drops the selection, so the caller has to set it again after a replacement.
        Clear();
        for (const Item& item : wanted)
            Insert(Count(), item.key, item.text, item.height, item.rect);
        return;
    }
    for (size_t i = 0; i < wanted.size(); ++i) {
        fItems[i].height = wanted[i].height;
        fItems[i].rect = wanted[i].rect;
        // Last, so that a listener told of the new name already reads the new height and
        // rectangle.
        SetText(int(i), wanted[i].text);
    }
}

void AccessibleItems::SetSelected(int index) {
    if (index < -1 || index >= Count() || index == fSelected) return;
    int old = fSelected;
    // Stored before any event goes out, and also when nobody listens, since state() and
    // focusChild() read it.
    fSelected = index;
    if (!QAccessible::isActive()) return;
    // Names the state that changed, not its new value; the listener reads that from the item, so
    // the same mask serves the old and the new one.
    QAccessible::State changed;
    changed.selected = true;
    if (old >= 0) {
        QAccessibleStateChangeEvent event(Interface(old), changed);
        QAccessible::updateAccessibility(&event);
    }
    if (index < 0) return;
    QAccessibleStateChangeEvent event(Interface(index), changed);
    QAccessible::updateAccessibility(&event);
    _Announce(index, QAccessible::Selection);
    if (fOwner->hasFocus()) _Announce(index, QAccessible::Focus);
}

void AccessibleItems::Act(const void* key, bool invoke) const {
    BMessage event(kMsgAccessibleItemAction);
    event.AddPointer(kAccessibleItemField, key);
    event.AddBool(kAccessibleInvokeField, invoke);
    fOwner->PostEvent(event);
}

// Only while a screen reader listens: otherwise no interface is made for the items at all.
void AccessibleItems::_Announce(int index, QAccessible::Event type) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(Interface(index), type);
    QAccessible::updateAccessibility(&event);
}

// The interface object is deleted here, so pointers to it end. Clearing the id lets Interface make
// a new one instead of looking up a dead id.
void AccessibleItems::_Forget(Item& item) {
    if (item.id == 0) return;
    QAccessible::deleteAccessibleInterface(item.id);
    item.id = 0;
}

void Accessibility::Install() {
    QB_ASSERT_GUI_THREAD("Accessibility::Install");
    QAccessible::installFactory(&Factory);
}

// Colons and blanks go in any mix, so "Size : " gives "Size". Those inside the label stay, and a
// label of nothing else gives an empty name.
QString Accessibility::NameFromLabel(const QString& label) {
    QString name = label;
    while (!name.isEmpty() && (name.back() == u':' || name.back().isSpace())) name.chop(1);
    return name;
}

std::vector<QWidget*> Accessibility::TabChain(QWidget* window) {
    std::vector<std::pair<QRect, QWidget*>> stops;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (InChain(widget, window))
            stops.emplace_back(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()), widget);
    // Rows are gathered from neighbours in this list, so it must be ordered by top first. Being
    // stable, the sort leaves widgets with equal tops in the order they were found.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first.top() < b.first.top(); });
    std::vector<QWidget*> chain;
    for (size_t row = 0; row < stops.size();) {
        size_t end = row + 1;
        // The first widget alone sets the row's limit. If it has top 10 and height 20, the middle
        // is 19: a widget with top 14 joins the row and is then placed by its left edge, one with
        // top 19 starts the next row.
        int middle = stops[row].first.center().y();
        while (end < stops.size() && stops[end].first.top() < middle) ++end;
        std::stable_sort(
            stops.begin() + long(row), stops.begin() + long(end),
            [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); });
        for (size_t i = row; i < end; ++i) chain.push_back(stops[i].second);
        row = end;
    }
    return chain;
}
