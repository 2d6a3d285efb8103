// Alerts in tests: the alert that some thread shows, found among the application's windows, and
// its one button pressed as a user presses it.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "BAlert.h"
#include "BApplication.h"
#include "BButton.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "ViewWidget.h"

// The first alert shown, or none.
inline BAlert* ShownAlert(BApplication* app) {
    for (int32 i = 0; i < app->CountWindows(); i++)
        if (auto* alert = dynamic_cast<BAlert*>(app->WindowAt(i)); alert && !alert->IsHidden())
            return alert;
    return nullptr;
}

// Whether the window is still among the application's. An alert with a target hides first and
// sends its answer after, then leaves them: once it has, the answer is in the target's queue.
inline bool IsAmongWindows(BApplication* app, const BWindow* window) {
    for (int32 i = 0; i < app->CountWindows(); i++)
        if (app->WindowAt(i) == window) return true;
    return false;
}

// Waits for an alert, checks its window name, its title (the program's name, where the
// application has one), its text and type and that it has one "OK" button, and presses that
// button.
inline void DismissAlert(BApplication* app, const char* name, const std::string& text,
                         alert_type type = B_STOP_ALERT) {
    BAlert* alert = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (alert = ShownAlert(app)) != nullptr; }));
    EXPECT_STREQ(alert->Name(), name);
    EXPECT_STREQ(alert->Title(), app->DisplayName()[0] != '\0' ? app->DisplayName() : name);
    EXPECT_EQ(alert->Text(), text);
    EXPECT_EQ(alert->Type(), type);
    ASSERT_EQ(alert->CountButtons(), 1);
    EXPECT_STREQ(alert->ButtonAt(0)->Label(), "OK");
    GuiThread::Call([widget = alert->ButtonAt(0)->_Widget()] {
        QTest::mouseClick(widget->Content(), Qt::LeftButton);
    });
}
