// Controls whose label is wider than their frame in this system's font grow to the right until
// it fits, and leave their neighbours where they are; a text control moves its divider instead.
#include <QAbstractButton>

#include "BButton.h"
#include "BCheckBox.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "ControlTestWindow.h"
#include "LabelFit.h"
#include "ViewWidget.h"

namespace {

constexpr uint32 kMsgNothing = FourCC("none");

// How far the label of control's native button runs past its room, at the view's size.
int Overflow(BView* control) {
    const BRect bounds = control->Bounds();
    const QSize size(bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1);
    return GuiThread::Call([widget = control->_Widget(), size] {
        return LabelOverflow(qobject_cast<QAbstractButton*>(widget->Content()), size);
    });
}

}  // namespace

TEST(LabelFit, ControlsGrowToTheRightUntilTheLabelFits) {
    auto* window = new ControlTestWindow;
    auto* box = new BCheckBox(BRect(10, 10, 40, 28), "box", "A label far too long for its box",
                              new BMessage(kMsgNothing));
    auto* button = new BButton(BRect(10, 40, 30, 64), "button", "A long button label",
                               new BMessage(kMsgNothing));
    auto* neighbour = new BCheckBox(BRect(45, 10, 80, 28), "short", "x", new BMessage(kMsgNothing));
    auto* wide = new BCheckBox(BRect(10, 70, 300, 88), "wide", "Fits", new BMessage(kMsgNothing));
    auto* text = new BStringView(BRect(10, 100, 20, 112), "text", "A line of text");
    window->Lock();
    for (BView* view :
         {static_cast<BView*>(box), static_cast<BView*>(button), static_cast<BView*>(neighbour),
          static_cast<BView*>(wide), static_cast<BView*>(text)})
        window->fBackground->AddChild(view);
    EXPECT_EQ(text->Frame().LeftTop(), BPoint(10, 100));
    EXPECT_GE(text->Bounds().Width() + 1, text->StringWidth(text->Text()));
    text->SetText("A much longer line of text than before");
    EXPECT_GE(text->Bounds().Width() + 1, text->StringWidth(text->Text()));

    for (BControl* control : {static_cast<BControl*>(box), static_cast<BControl*>(button)}) {
        SCOPED_TRACE(control->Label());
        EXPECT_EQ(control->Frame().LeftTop(), BPoint(10, control == box ? 10 : 40));
        EXPECT_GT(control->Frame().right, control == box ? 40 : 30);
        EXPECT_EQ(Overflow(control), 0);
    }
    // A label that fits leaves the frame as it was given; neighbours are not moved.
    EXPECT_EQ(wide->Frame(), BRect(10, 70, 300, 88));
    EXPECT_EQ(neighbour->Frame().LeftTop(), BPoint(45, 10));

    // A longer label later grows it again.
    const float before = wide->Frame().right;
    wide->SetLabel(std::string(80, 'W').c_str());
    EXPECT_GT(wide->Frame().right, before);
    EXPECT_EQ(Overflow(wide), 0);
    window->Quit();
}

TEST(LabelFit, ATextControlsDividerMakesRoomForItsLabel) {
    auto* window = new ControlTestWindow;
    auto* field = new BTextControl(BRect(10, 10, 200, 29), "tc", "A rather long label", "",
                                   new BMessage(kMsgNothing));
    window->Lock();
    window->fBackground->AddChild(field);
    field->SetDivider(20);
    const float labelWidth = field->StringWidth(field->Label());
    EXPECT_GE(field->Divider(), labelWidth);
    EXPECT_LE(field->Divider(), labelWidth + 3);
    EXPECT_EQ(field->TextView()->Frame().left, field->Divider());
    EXPECT_EQ(field->Frame(), BRect(10, 10, 200, 29));
    // A divider right of the label stays; one at 0 hides the label on purpose.
    field->SetDivider(150);
    EXPECT_EQ(field->Divider(), 150);
    field->SetDivider(0);
    EXPECT_EQ(field->Divider(), 0);
    window->Quit();
}
