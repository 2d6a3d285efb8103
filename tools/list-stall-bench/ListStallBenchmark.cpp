// Appends 10,000 rows to a list in a scroll view from a worker thread, taking the window's lock
// for each row as the friends-of fill does, while a 1 ms timer on the GUI thread records the
// longest gap between its ticks. Reports the longest gap while idle and while appending. Runs on
// Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BAutolock.h"
#include "BListItem.h"
#include "BListView.h"
#include "BScrollView.h"
#include "BView.h"
#include "BWindow.h"
#include "FriendListItem.h"
#include "GuiThread.h"
#include "OS.h"
#include "TickRecorder.h"
#include "WindowSnapshot.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 10000;

double Measure(TickRecorder* recorder, const std::function<void()>& work, long* ticks) {
    GuiThread::Call([recorder] { recorder->Reset(); });
    work();
    return GuiThread::Call([recorder, ticks] {
        *ticks = recorder->ticks;
        return recorder->longestMs;
    });
}

void Run(int* result) {
    auto* window = new BWindow(BRect(100, 100, 461, 355), "Stall", B_TITLED_WINDOW, 0);
    auto* list = new BListView(BRect(7, 27, 172, 204), "listview", B_SINGLE_SELECTION_LIST,
                               B_FOLLOW_ALL_SIDES, B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW);
    list->SetFont(be_bold_font, B_FONT_ALL);
    list->SetDrawingMode(B_OP_OVER);
    window->AddChild(new BScrollView("View", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true,
                                     B_FANCY_BORDER));
    window->Show();
    // One row drawn first: the first text in a new font costs Qt a one-time font set-up, which
    // is not what is measured here.
    FriendListItem warmUp("warm-up", false);
    {
        BAutolock lock(window);
        list->AddItem(&warmUp);
    }
    WindowSnapshot::SavePng(window, "/dev/null");
    {
        BAutolock lock(window);
        list->MakeEmpty();
    }
    WindowSnapshot::SavePng(window, "/dev/null");

    std::vector<std::unique_ptr<FriendListItem>> rows;
    for (int i = 0; i < kRows; ++i)
        rows.push_back(
            std::make_unique<FriendListItem>(("friend_" + std::to_string(i)).c_str(), false));

    auto* recorder = GuiThread::Call([] {
        auto* made = new TickRecorder;
        made->Start();
        return made;
    });
    long idleTicks = 0, busyTicks = 0;
    double idle = Measure(
        recorder, [] { snooze(500000); }, &idleTicks);
    Clock::time_point start = Clock::now();
    double busy = Measure(
        recorder,
        [&] {
            std::thread worker([&] {
                for (auto& row : rows) {
                    BAutolock lock(window);
                    list->AddItem(row.get());
                }
            });
            worker.join();
            // The last picture and scroll range go to the GUI thread; it paints them meanwhile.
            {
                BAutolock lock(window);
                window->UpdateIfNeeded();
            }
            GuiThread::Call([] {});
            snooze(50000);
        },
        &busyTicks);
    double appendMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() - 50;

    printf("rows appended:                 %d in %.1f ms (%.1f us a row)\n", kRows, appendMs,
           1000 * appendMs / kRows);
    printf("GUI thread longest gap, idle:  %.2f ms (%ld ticks in 500 ms)\n", idle, idleTicks);
    printf("GUI thread longest gap, busy:  %.2f ms (%ld ticks, 50 ms of them after the last row)\n",
           busy, busyTicks);
    printf("goal: no stall over 16 ms:     %s\n", busy <= 16 ? "met" : "missed");
    *result = busy <= 16 ? 0 : 1;

    GuiThread::Call([recorder] { delete recorder; });
    {
        BAutolock lock(window);
        list->MakeEmpty();
    }
    window->Lock();
    window->Quit();
}

}  // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    GuiThread::Start();
    int result = 1;
    std::thread bench([&result] {
        Run(&result);
        GuiThread::StopLoop();
    });
    GuiThread::Loop();
    bench.join();
    return result;
}
