// Every control of every window, as the program builds them, in the font this system gives
// them: the test lists each control whose label does not fit the room it was given, and the
// list must be empty. Tabs are visited one by one, as their views are only in the window while
// shown.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "BAutolock.h"
#include "BBox.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMenuField.h"
#include "BStringView.h"
#include "BTabView.h"
#include "BTextControl.h"
#include "GuiThread.h"
#include "ViewWidget.h"

namespace {

// How much of a native button's width its label takes beyond the room for it at size: positive
// when the label is cut. GUI thread only.
int NativeOverflow(QAbstractButton* button, QSize size) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.rect = QRect(QPoint(0, 0), size);
    const int text = button->fontMetrics().horizontalAdvance(button->text());
    QStyle* style = button->style();
    if (qobject_cast<QCheckBox*>(button) != nullptr)
        return text - style->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width();
    int room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    if (auto* push = qobject_cast<QPushButton*>(button); push != nullptr && push->menu() != nullptr)
        room -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    return text - room;
}

// The native buttons of view at the size they take once shown: the view's, less a menu
// field's divider. (A window that was never shown has not laid its widgets out yet.)
int NativeOverflowOf(BView* view, float divider = 0) {
    const BRect bounds = view->Bounds();
    const QSize size(bounds.IntegerWidth() + 1 - int(divider), bounds.IntegerHeight() + 1);
    return GuiThread::Call([widget = view->_Widget(), size] {
        int most = INT_MIN;
        for (QAbstractButton* button : widget->findChildren<QAbstractButton*>())
            if (!button->text().isEmpty()) most = std::max(most, NativeOverflow(button, size));
        return most;
    });
}

class LabelFitTest : public testing::Test {
protected:
    void SetUp() override {
        AppHarness::FreshConfigDirectory();
        fHarness.Start();
    }

    // Adds a line for every control in view's tree whose label is cut; the window is locked.
    void Walk(BWindow* window, BView* view) {
        _Check(window, view);
        if (auto* tabs = dynamic_cast<BTabView*>(view)) {
            const int32 shown = tabs->Selection();
            for (int32 i = 0; i < tabs->CountTabs(); i++) {
                tabs->Select(i);
                Walk(window, tabs->ContainerView());
            }
            tabs->Select(shown);
            return;
        }
        for (int32 i = 0; i < view->CountChildren(); i++) Walk(window, view->ChildAt(i));
    }

    std::vector<std::string> fMisfits;
    AppHarness fHarness;

private:
    void _Check(BWindow* window, BView* view) {
        std::string label;
        float overflow = 0;
        if (auto* field = dynamic_cast<BTextControl*>(view)) {
            label = field->Label();
            // The label is drawn from the left edge; the text field covers it from the divider.
            if (!label.empty()) overflow = field->StringWidth(label.c_str()) - field->Divider();
        } else if (auto* menu = dynamic_cast<BMenuField*>(view)) {
            label = menu->Label() != nullptr ? menu->Label() : "";
            // A divider of 0 shows no label at all, by design; the button shows the title.
            if (!label.empty() && menu->Divider() > 0)
                overflow = menu->StringWidth(label.c_str()) - menu->Divider();
            overflow = std::max(overflow, float(NativeOverflowOf(view, menu->Divider())));
            label += " / " + std::string(menu->Menu()->Name());
        } else if (auto* text = dynamic_cast<BStringView*>(view)) {
            label = text->Text();
            overflow = text->StringWidth(text->Text()) - (text->Bounds().Width() + 1);
        } else if (auto* box = dynamic_cast<BBox*>(view)) {
            label = box->Label();
            // The label starts 10 pixels in and leaves room for the frame's far corner.
            if (!label.empty())
                overflow = box->StringWidth(label.c_str()) + 20 - (box->Bounds().Width() + 1);
        } else if (dynamic_cast<BButton*>(view) != nullptr ||
                   dynamic_cast<BCheckBox*>(view) != nullptr) {
            label = static_cast<BControl*>(view)->Label();
            overflow = float(NativeOverflowOf(view));
        }
        if (overflow > 0)
            fMisfits.push_back(std::string(window->Title()) + ": \"" + label + "\" (" +
                               view->Name() + ") needs " +
                               std::to_string(int(std::ceil(overflow))) + " pixels more");
    }
};

}  // namespace

TEST_F(LabelFitTest, EveryControlOfEveryWindowShowsItsWholeLabel) {
    TestApplication* app = fHarness.App();
    ASSERT_GE(app->CountWindows(), 7);
    for (int32 i = 0; i < app->CountWindows(); i++) {
        BWindow* window = app->WindowAt(i);
        BAutolock lock(window);
        for (int32 j = 0; j < window->CountChildren(); j++) Walk(window, window->ChildAt(j));
    }
    std::string list;
    for (const std::string& misfit : fMisfits) list += "\n  " + misfit;
    EXPECT_TRUE(fMisfits.empty()) << "labels that do not fit:" << list;
}
