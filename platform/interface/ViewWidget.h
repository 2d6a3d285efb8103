// The Qt side of a BView: a plain widget on the GUI thread that paints the view's latest
// picture (view colour, view bitmap, recorded drawing) and turns clicks into B_MOUSE_DOWN
// messages for the view's window. A control puts its native Qt widget inside it as the content
// widget, which always fills it. Every method runs on the GUI thread.
#pragma once

#include <QAccessible>
#include <QWidget>
#include <memory>

#include "ViewPaint.h"

class AccessibleItems;
class BMessage;
class BView;

class ViewWidget : public QWidget {
public:
    explicit ViewWidget(BView* view);
    ~ViewWidget() override;

    // The native widget that draws a control; this widget takes it and keeps it at its size.
    void SetContent(QWidget* content);
    QWidget* Content() const { return fContent; }
    // The view this widget shows, as a key: compare it, never dereference it here.
    const BView* View() const { return fView; }

    // Posts event (what-code of the control's choosing) to the window, with "_view" set to the
    // view, as a widget event: the window hands it to the view's _WidgetEvent. Dropped when the
    // view is in no window.
    void PostEvent(const BMessage& event);

    // The latest picture, from the window thread through GuiThread::Post.
    void SetPaint(std::shared_ptr<const ViewPaint> paint);
    // The bounds' left-top corner the latest picture was drawn for.
    BPoint PaintOrigin() const;

    // What the view is to a screen reader (Accessibility.h); a plain view is a filler.
    void SetAccessibleRole(QAccessible::Role role) { fRole = role; }
    QAccessible::Role AccessibleRole() const { return fRole; }
    // The widget that carries the view's accessible name: the one set here, else the content,
    // else this widget.
    void SetNamedWidget(QWidget* widget) { fNamed = widget; }
    QWidget* NamedWidget() const;
    // Items of the view's own (rows, tabs, a drawn label), shown before its child widgets;
    // made on first use with the items' role. childWidgetsShown false keeps the child widgets
    // out of the accessible tree (a list's scroll area is no part of what it shows).
    AccessibleItems* Items() const { return fItems.get(); }
    AccessibleItems& MakeItems(QAccessible::Role role, bool childWidgetsShown);
    bool ShowsChildWidgets() const { return fChildWidgetsShown; }
    // Whether Tab stops here (a list, a tab view): plain views are passed by, whatever their
    // flags, and their content widgets take the focus themselves.
    void SetTabStop(bool stop) { fTabStop = stop; }
    bool IsTabStop() const { return fTabStop; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    BView* const fView;  // a key for messages; never dereferenced here
    QWidget* fContent = nullptr;
    std::shared_ptr<const ViewPaint> fPaint;
    QAccessible::Role fRole = QAccessible::Client;
    QWidget* fNamed = nullptr;
    std::unique_ptr<AccessibleItems> fItems;
    bool fChildWidgetsShown = true;
    bool fTabStop = false;

    void _PostToWindow(BMessage* message);
};
