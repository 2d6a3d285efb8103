// The Qt side of a BView: a plain widget on the GUI thread that paints the view's latest
// picture (view colour, view bitmap, recorded drawing) and turns clicks into B_MOUSE_DOWN
// messages for the view's window. A control puts its native Qt widget inside it as the content
// widget, which always fills it. Every method runs on the GUI thread.
#pragma once

#include <QWidget>
#include <memory>

#include "ViewPaint.h"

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    BView* const fView;  // a key for messages; never dereferenced here
    QWidget* fContent = nullptr;
    std::shared_ptr<const ViewPaint> fPaint;

    void _PostToWindow(BMessage* message);
};
