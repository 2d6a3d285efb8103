#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <future>
#include <string>

#include "BButton.h"
#include "ControlTestWindow.h"
#include "GuiThread.h"
#include "WindowWidget.h"

namespace {

// A window with one button, named so that its widgets can be looked for.
ControlTestWindow* WindowWithButton(const char* title) {
    auto* window = new ControlTestWindow;
    window->SetTitle(title);
    window->Lock();
    window->fBackground->AddChild(
        new BButton(BRect(10, 10, 90, 30), "button", "Press", new BMessage(FourCC("pres"))));
    window->Unlock();
    return window;
}

// How many top-level widgets with this title exist, and whether one holds a push button.
std::pair<int, bool> MadeWidgets(const char* title) {
    return GuiThread::Call([name = QString::fromUtf8(title)] {
        int windows = 0;
        bool button = false;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowTitle() != name) continue;
            windows++;
            button = button || widget->findChild<QPushButton*>() != nullptr;
        }
        return std::pair(windows, button);
    });
}

}  // namespace

// A window costs the GUI thread nothing until it is shown; its first Show makes its widgets,
// views and all, and a window quit unshown never makes them.
TEST(HiddenWindow, ItsWidgetsAreMadeAtItsFirstShowOnly) {
    ControlTestWindow* shown = WindowWithButton("made at its first show");
    ControlTestWindow* never = WindowWithButton("never shown");
    EXPECT_EQ(MadeWidgets("made at its first show"), std::pair(0, false));
    shown->Show();
    EXPECT_EQ(MadeWidgets("made at its first show"), std::pair(1, true));
    EXPECT_EQ(MadeWidgets("never shown"), std::pair(0, false));
    never->Close();
    EXPECT_EQ(MadeWidgets("never shown"), std::pair(0, false));
    shown->Close();
    EXPECT_EQ(MadeWidgets("made at its first show"), std::pair(0, false));
}

// Asking for a widget makes the window's widgets, with every change queued before: here the
// title set while it was hidden.
TEST(HiddenWindow, AskingForAWidgetMakesThemWithWhatWasQueuedBefore) {
    ControlTestWindow* window = WindowWithButton("asked for");
    window->SetTitle("asked for, retitled");
    const std::string title = GuiThread::Call(
        [widget = window->_Widget()] { return widget->windowTitle().toStdString(); });
    EXPECT_EQ(title, "asked for, retitled");
    EXPECT_TRUE(window->IsHidden());
    window->Close();
}

// Another thread's Show may queue the widgets' making behind a GUI task that asks for them; the
// task still finds them made.
TEST(HiddenWindow, AGuiTaskAheadOfTheShowFindsTheWidgetsMade) {
    ControlTestWindow* window = WindowWithButton("shown behind a task");
    std::promise<void> go;
    std::promise<std::string> seen;
    // The GUI thread waits here, in a test only, so that both tasks queue behind.
    GuiThread::Post([wait = go.get_future().share()] { wait.wait(); });
    GuiThread::Post(
        [window, &seen] { seen.set_value(window->_Widget()->windowTitle().toStdString()); });
    window->Show();
    go.set_value();
    EXPECT_EQ(seen.get_future().get(), "shown behind a task");
    window->Close();
}
