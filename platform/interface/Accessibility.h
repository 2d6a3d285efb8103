// What a screen reader learns of our windows and views, through Qt's accessibility (which Qt's
// bridge speaks as AT-SPI on the desktop's accessibility bus). A window is a frame named by its
// title, an alert a dialog; a view is what its class says it is (ViewWidget::SetAccessibleRole),
// with the name its class or the application gives it; native controls keep Qt's own interfaces.
// Besides its child widgets a view may show items of its own that are no widgets: the rows of a
// list, the tabs of a tab view, the label a text control draws. They are kept on the GUI side
// (AccessibleItems), changed by the view through GuiThread::Post, and announced as they change.
// Every function runs on the GUI thread.
#pragma once

#include <QAccessible>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "SupportDefs.h"

class ViewWidget;

// A widget event a view's items send when a screen reader acts on one: "item" (pointer, the
// item's key, checked against the view's items before use) and "invoke" (bool: press it, as a
// double click or Enter does, rather than only select it).
constexpr uint32 kMsgAccessibleItemAction = FourCC("_qAI");
constexpr char kAccessibleItemField[] = "item";
constexpr char kAccessibleInvokeField[] = "invoke";

// The items a view shows, in order. A key identifies an item for the view (a list row's
// address); it is never dereferenced here.
class AccessibleItems {
public:
    struct Item {
        const void* key = nullptr;
        // UTF-8, made a QString only when a screen reader asks: lists run to a hundred
        // thousand rows, which the GUI thread would otherwise convert one by one.
        std::string text;
        int height = 0;  // of a row, stacked from the top
        QRect rect;      // of a tab or a label, in the widget's coordinates, when height is 0
        QAccessible::Id id = 0;  // the item's interface, made when first asked for
    };

    AccessibleItems(ViewWidget* owner, QAccessible::Role role);
    ~AccessibleItems();

    QAccessible::Role Role() const { return fRole; }
    int Count() const { return int(fItems.size()); }
    const Item& At(int index) const { return fItems[size_t(index)]; }
    int IndexOf(const void* key) const;
    int Selected() const { return fSelected; }
    // The item's rectangle in the owner's coordinates.
    QRect RectOf(int index) const;
    QAccessibleInterface* Interface(int index);

    void Insert(int index, const void* key, std::string text, int height, QRect rect = {});
    void Remove(int index);
    void Clear();
    void SetText(int index, std::string text);
    void SetRect(int index, QRect rect);
    void SetHeight(int index, int height);
    // Makes the items these (ids aside): items whose keys stay in the same order are kept and
    // renamed, any other change replaces them all. For views of a few items (tabs, a label).
    void Assign(const std::vector<Item>& wanted);
    // -1 for none.
    void SetSelected(int index);
    // The widget a label item names (LABEL_FOR); null for none.
    void SetLabelled(QWidget* field) { fLabelled = field; }
    QWidget* Labelled() const { return fLabelled; }
    // Posts the item action to the owner's view.
    void Act(const void* key, bool invoke) const;

private:
    ViewWidget* const fOwner;
    const QAccessible::Role fRole;
    std::vector<Item> fItems;
    int fSelected = -1;
    QPointer<QWidget> fLabelled;

    void _Announce(int index, QAccessible::Event event);
    void _Forget(Item& item);
};

namespace Accessibility {

// Installs the factory that gives our windows and views their interfaces; once, at start-up.
void Install();

// The name a label gives the field it names: without its trailing colon and blanks ("Other:"
// names the field "Other", "Wait " names "Wait").
QString NameFromLabel(const QString& label);

// The widgets Tab visits in the window, in reading order: top to bottom, left to right, where
// widgets whose tops lie above the middle of a row's first widget stand in that row.
std::vector<QWidget*> TabChain(QWidget* window);

}  // namespace Accessibility
