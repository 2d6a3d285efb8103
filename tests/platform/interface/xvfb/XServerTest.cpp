// Windows, the pointer and clicks on a real X server: positions as the server has them, the
// pointer where the server put it, clicks that the server delivers. xwininfo and xdotool speak
// for the server; a test skips when they are missing.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "BAutolock.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BScreen.h"
#include "ControlTestWindow.h"
#include "InterfaceDefs.h"
#include "ViewWidget.h"
#include "WindowWidget.h"
#include "XServerTools.h"
#include "XvfbServer.h"

namespace {

// The window's client area as the X server has it: left, top, width and height; empty when
// xwininfo could not tell.
QRect ServerGeometry(WId window) {
    std::string output;
    if (!RunTool({"xwininfo", "-id", std::to_string(window)}, &output)) return QRect();
    std::istringstream lines(output);
    std::string line;
    int values[4] = {-1, -1, -1, -1};
    const char* keys[4] = {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"};
    while (std::getline(lines, line)) {
        for (int i = 0; i < 4; ++i) {
            size_t at = line.find(keys[i]);
            if (at != std::string::npos) values[i] = std::stoi(line.substr(at + strlen(keys[i])));
        }
    }
    if (values[2] < 0 || values[3] < 0) return QRect();
    return QRect(values[0], values[1], values[2], values[3]);
}

WId WindowId(BWindow* window) {
    return GuiThread::Call([window] { return window->_Widget()->winId(); });
}

#define SKIP_WITHOUT(program) \
    if (!XvfbServer::IsInstalled(program)) GTEST_SKIP() << program " is not installed"

}  // namespace

TEST(XServer, MoveToPutsTheContentAreasLeftTopWhereTheFrameSays) {
    SKIP_WITHOUT("xwininfo");
    SKIP_WITHOUT("xdotool");
    auto* window = new ControlTestWindow(BRect(100, 100, 299, 249));
    window->Show();
    WId id = WindowId(window);
    EXPECT_TRUE(WaitUntil([&] { return ServerGeometry(id) == QRect(100, 100, 200, 150); }))
        << "shown at its frame";

    const BPoint places[] = {BPoint(300, 200), BPoint(0, 0), BPoint(517, 333)};
    for (BPoint where : places) {
        SCOPED_TRACE(Number(where.x) + "," + Number(where.y));
        window->MoveTo(where);
        EXPECT_EQ(window->Frame(), BRect(where.x, where.y, where.x + 199, where.y + 149));
        QRect expected(int(where.x), int(where.y), 200, 150);
        EXPECT_TRUE(WaitUntil([&] { return ServerGeometry(id) == expected; }))
            << "the server has " << ServerGeometry(id).x() << "," << ServerGeometry(id).y();
        EXPECT_EQ(GuiThread::Call([window] { return window->_Widget()->geometry(); }), expected);
    }

    // A move the server makes (as a window manager would) comes back as the window's frame.
    EXPECT_TRUE(RunTool({"xdotool", "windowmove", std::to_string(id), "250", "260"}));
    EXPECT_TRUE(WaitUntil([&] { return window->Frame() == BRect(250, 260, 449, 409); }));
    window->Close();
}

TEST(XServer, GetMouseAndConvertFromScreenAgreeWithThePointerTheServerMoved) {
    SKIP_WITHOUT("xdotool");
    auto* window = new ControlTestWindow(BRect(100, 100, 299, 249));
    auto* view = new BView(BRect(20, 30, 119, 129), "target", B_FOLLOW_NONE, B_WILL_DRAW);
    {
        BAutolock lock(window);
        window->fBackground->AddChild(view);
    }
    window->Show();
    EXPECT_TRUE(WaitUntil([&] { return IsExposed(window); }));

    const BPoint points[] = {BPoint(7, 9), BPoint(0, 0), BPoint(99, 99), BPoint(50, 2)};
    for (BPoint inView : points) {
        SCOPED_TRACE(Number(inView.x) + "," + Number(inView.y));
        BPoint screen;
        {
            BAutolock lock(window);
            screen = view->ConvertToScreen(inView);
            EXPECT_EQ(view->ConvertFromScreen(screen), inView);
        }
        EXPECT_EQ(screen, BPoint(inView.x + 120, inView.y + 130));
        EXPECT_TRUE(RunTool({"xdotool", "mousemove", Number(screen.x), Number(screen.y)}));
        BPoint where;
        uint32 buttons = ~0u;
        EXPECT_TRUE(WaitUntil([&] {
            BAutolock lock(window);
            view->GetMouse(&where, &buttons);
            return where == inView;
        })) << "GetMouse says "
            << where.x << "," << where.y;
        EXPECT_EQ(buttons, 0u);
    }

    // Outside every window of the application no event says where the pointer is; the server
    // still does.
    EXPECT_TRUE(RunTool({"xdotool", "mousemove", "700", "600"}));
    EXPECT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        BPoint where;
        view->GetMouse(&where, nullptr);
        return view->ConvertToScreen(where) == BPoint(700, 600);
    }));
    EXPECT_TRUE(RunTool({"xdotool", "mousemove", "130", "140"}));

    // A button held down at the server shows in GetMouse until it is let go.
    uint32 buttons = 0;
    EXPECT_TRUE(RunTool({"xdotool", "mousedown", "1"}));
    EXPECT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        view->GetMouse(nullptr, &buttons);
        return buttons == B_PRIMARY_MOUSE_BUTTON;
    })) << "buttons "
        << buttons;
    EXPECT_TRUE(RunTool({"xdotool", "mouseup", "1"}));
    EXPECT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        view->GetMouse(nullptr, &buttons);
        return buttons == 0;
    })) << "buttons "
        << buttons;
    window->Close();
}

TEST(XServer, AClickAtTheServerReachesTheControlUnderThePointer) {
    SKIP_WITHOUT("xdotool");
    constexpr uint32 kMsgLogOn = FourCC("bx03");
    constexpr uint32 kMsgRemember = FourCC("bx00");
    auto* window = new ControlTestWindow(BRect(300, 120, 496, 449));
    auto* button = new BButton(BRect(13, 296, 184, 319), "Button", "Log On",
                               new BMessage(kMsgLogOn), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    auto* checkBox = new BCheckBox(BRect(65, 267, 188, 285), "checkbox", "Remember Password",
                                   new BMessage(kMsgRemember), B_FOLLOW_BOTTOM | B_FOLLOW_H_CENTER);
    {
        BAutolock lock(window);
        window->fBackground->AddChild(button);
        window->fBackground->AddChild(checkBox);
    }
    window->Show();
    EXPECT_TRUE(WaitUntil([&] { return IsExposed(window); }));

    struct Case {
        BControl* control;
        std::vector<std::string> received;  // all so far
    };
    const Case cases[] = {{button, {"bx03"}}, {checkBox, {"bx03", "bx00"}}};
    for (const Case& c : cases) {
        BPoint centre;
        {
            BAutolock lock(window);
            BRect bounds = c.control->ConvertToScreen(c.control->Bounds());
            centre = BPoint((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
        }
        SCOPED_TRACE(Number(centre.x) + "," + Number(centre.y));
        EXPECT_TRUE(RunTool(
            {"xdotool", "mousemove", "--sync", Number(centre.x), Number(centre.y), "click", "1"}));
        // The click travels through the server on its own time: wait for it, then let the
        // window settle to see that nothing more came.
        EXPECT_TRUE(WaitUntil([&] {
            std::vector<std::string> codes = window->log.Codes();
            return codes.size() - size_t(std::count(codes.begin(), codes.end(), "mark")) >=
                   c.received.size();
        }));
        EXPECT_EQ(window->Settle(), c.received);
    }
    {
        BAutolock lock(window);
        EXPECT_EQ(checkBox->Value(), B_CONTROL_ON);
    }
    window->Close();
}

namespace {

// What xprop says of a window's property, one line; empty when it could not tell.
std::string Property(WId window, const char* name) {
    std::string output;
    if (!RunTool({"xprop", "-id", std::to_string(window), name}, &output)) return "";
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

}  // namespace

// Where windows overlap, the one in front is the one the screen shows, as the server stacks
// them; a raise changes it, and where no window of the application shows there is none.
TEST(XServer, WindowAtFollowsTheServersStackingOrder) {
    auto* back = new ControlTestWindow(BRect(100, 100, 299, 249));
    auto* front = new ControlTestWindow(BRect(200, 150, 399, 349));
    back->Show();
    ASSERT_TRUE(WaitUntil([&] { return IsExposed(back); }));
    front->Show();
    ASSERT_TRUE(WaitUntil([&] { return IsExposed(front); }));
    BScreen screen;
    const BPoint overlap(250, 200), backOnly(120, 120), frontOnly(350, 300), neither(700, 600);
    EXPECT_TRUE(WaitUntil([&] { return screen.WindowAt(overlap) == front; }));
    EXPECT_EQ(screen.WindowAt(backOnly), back);
    EXPECT_EQ(screen.WindowAt(frontOnly), front);
    EXPECT_EQ(screen.WindowAt(neither), nullptr);

    back->Activate();
    EXPECT_TRUE(WaitUntil([&] { return screen.WindowAt(overlap) == back; }));
    EXPECT_EQ(screen.WindowAt(frontOnly), front);

    back->Hide();
    EXPECT_TRUE(WaitUntil([&] { return screen.WindowAt(overlap) == front; }));
    EXPECT_TRUE(WaitUntil([&] { return screen.WindowAt(backOnly) == nullptr; }));
    back->Close();
    front->Close();
}

// A bordered, floating-all window that avoids the focus is a tool window without decorations:
// above the others, transient for the application so the task bar leaves it out, never taking
// the input focus. Shown again, it comes in front of a window shown after it was first shown,
// and the window being typed in keeps the focus.
TEST(XServer, AFloatingWindowThatAvoidsFocusStaysInFrontAndLeavesTheFocus) {
    SKIP_WITHOUT("xprop");
    SKIP_WITHOUT("xdotool");
    auto* floating = new BWindow(BRect(150, 150, 249, 199), "", B_BORDERED_WINDOW_LOOK,
                                 B_FLOATING_ALL_WINDOW_FEEL, B_NOT_MOVABLE | B_AVOID_FOCUS);
    floating->Show();
    ASSERT_TRUE(WaitUntil([&] { return IsExposed(floating); }));
    floating->Hide();
    ASSERT_TRUE(WaitUntil([&] { return !IsExposed(floating); }));
    auto* typing = new ControlTestWindow(BRect(100, 100, 399, 299));
    typing->Show();
    ASSERT_TRUE(WaitUntil([&] { return IsExposed(typing); }));
    WId typingId = WindowId(typing);
    ASSERT_TRUE(RunTool({"xdotool", "windowfocus", "--sync", std::to_string(typingId)}));
    ASSERT_TRUE(WaitUntil([&] { return typing->IsActive(); }));

    floating->Show();
    ASSERT_TRUE(WaitUntil([&] { return IsExposed(floating); }));
    WId floatingId = WindowId(floating);
    BScreen screen;
    EXPECT_TRUE(WaitUntil([&] { return screen.WindowAt(BPoint(200, 175)) == floating; }));
    EXPECT_TRUE(WaitUntil([&] { return ServerGeometry(floatingId) == QRect(150, 150, 100, 50); }));

    std::string focus;
    EXPECT_TRUE(RunTool({"xdotool", "getwindowfocus"}, &focus));
    EXPECT_EQ(std::stoul(focus), typingId);
    EXPECT_TRUE(typing->IsActive());
    EXPECT_FALSE(floating->IsActive());
    floating->Activate();
    EXPECT_EQ(typing->Settle(), std::vector<std::string>{}) << "no activation message came";
    EXPECT_FALSE(floating->IsActive());

    EXPECT_NE(Property(floatingId, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_UTILITY"),
              std::string::npos);
    EXPECT_NE(Property(floatingId, "WM_TRANSIENT_FOR").find("window id #"), std::string::npos);
    EXPECT_NE(Property(floatingId, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
    // Flags, functions, decorations: decorations 0.
    EXPECT_NE(Property(floatingId, "_MOTIF_WM_HINTS").find("= 0x2, 0x1, 0x0"), std::string::npos)
        << Property(floatingId, "_MOTIF_WM_HINTS");
    EXPECT_NE(Property(floatingId, "WM_HINTS").find("accepts input or input focus: False"),
              std::string::npos)
        << Property(floatingId, "WM_HINTS");
    floating->Lock();
    floating->Quit();
    typing->Close();
}
