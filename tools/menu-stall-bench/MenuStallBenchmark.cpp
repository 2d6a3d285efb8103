// Fills the Post Options window's Mood menu as a log-on does: "newl", then one "newm" a mood,
// posted from another thread, for 1,000, 10,000 and 32,767 moods (or the counts given as
// arguments); then a second log-on replaces them with as many others. A 1 ms timer on the GUI
// thread records the longest gap between its ticks meanwhile. Each delivery is timed until the
// Qt menu shows every mood, and set against the baseline: the same number of actions added
// straight to a plain Qt menu on the GUI thread. Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BAutolock.h"
#include "BMenuField.h"
#include "BMessage.h"
#include "DLPostOptionsWindow.h"
#include "DLPostOptionsWindowMainView.h"
#include "GuiBenchmarkMain.h"
#include "GuiThread.h"
#include "MessageCodes.h"
#include "OS.h"
#include "TickRecorder.h"
#include "ViewWidget.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kStallGoalMs = 16;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Names that sort as they are numbered, as the log-on delivers them: in name order.
std::vector<std::string> MoodNames(const char* prefix, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
        char name[32];
        snprintf(name, sizeof(name), "%s %05d", prefix, i);
        names.emplace_back(name);
    }
    return names;
}

// GUI thread: whether the Qt menu shows exactly these names.
bool Shows(QMenu* menu, const std::vector<std::string>& names) {
    const QList<QAction*> actions = menu->actions();
    if (actions.size() != static_cast<qsizetype>(names.size())) return false;
    return names.empty() || (actions.front()->text() == QString::fromStdString(names.front()) &&
                             actions.back()->text() == QString::fromStdString(names.back()));
}

// The longest gap so far, the one still open included: a GUI thread held for the whole delivery
// has not ticked since it began.
double LongestGap(TickRecorder* recorder) {
    return GuiThread::Call([recorder] {
        return std::max(recorder->longestMs, std::chrono::duration<double, std::milli>(
                                                 TickRecorder::Clock::now() - recorder->last)
                                                 .count());
    });
}

struct Delivery {
    double totalMs = 0;
    double longestGapMs = 0;
};

// Posts a log-on's moods to the window from this thread and waits until the Qt menu shows them.
Delivery Deliver(DLPostOptionsWindow* window, QMenu* qtMenu, TickRecorder* recorder,
                 const std::vector<std::string>& names) {
    GuiThread::Call([recorder] { recorder->Reset(); });
    Clock::time_point start = Clock::now();
    BMessage begin(kMsgNewLists);
    window->PostMessage(&begin);
    for (size_t i = 0; i < names.size(); i++) {
        BMessage mood(kMsgNewMood);
        mood.AddString("mood_id", std::to_string(i + 1).c_str());
        mood.AddString("mood_name", names[i].c_str());
        window->PostMessage(&mood);
    }
    while (!GuiThread::Call([&] { return Shows(qtMenu, names); })) snooze(1000);
    Delivery delivery;
    delivery.totalMs = MsSince(start);
    delivery.longestGapMs = LongestGap(recorder);
    return delivery;
}

// The baseline: count checkable actions added to a plain Qt menu on the GUI thread, in one go.
double PlainQtMenuMs(const std::vector<std::string>& names) {
    return GuiThread::Call([&names] {
        Clock::time_point start = Clock::now();
        QMenu menu;
        for (const std::string& name : names)
            menu.addAction(QString::fromStdString(name))->setCheckable(true);
        return MsSince(start);
    });
}

void Report(const char* what, const Delivery& delivery, double baselineMs, int count) {
    printf("  %-26s %9.1f ms  (%6.1f x baseline)   longest GUI gap %8.2f ms  (%.2f ms a 1,000)\n",
           what, delivery.totalMs, delivery.totalMs / baselineMs, delivery.longestGapMs,
           delivery.longestGapMs * 1000 / count);
}

void Run(const std::vector<int>& counts, int* result) {
    auto* window = new DLPostOptionsWindow();
    window->Show();
    QMenu* qtMenu;
    {
        BAutolock lock(window);
        auto* field = dynamic_cast<BMenuField*>(window->MainView()->FindView("menufield"));
        qtMenu = GuiThread::Call(
            [widget = field->_Widget()] { return widget->findChild<QPushButton*>()->menu(); });
    }
    auto* recorder = GuiThread::Call([] {
        auto* made = new TickRecorder;
        made->Start();
        return made;
    });
    GuiThread::Call([recorder] { recorder->Reset(); });
    snooze(300000);
    printf("GUI thread longest gap, idle: %.2f ms\n", LongestGap(recorder));

    double worstGap = 0;
    for (int count : counts) {
        const std::vector<std::string> first = MoodNames("mood", count);
        const std::vector<std::string> second = MoodNames("other", count);
        double baselineMs = PlainQtMenuMs(first);
        printf("%d moods; baseline, %d actions added to a plain Qt menu: %.1f ms\n", count, count,
               baselineMs);
        Delivery filled = Deliver(window, qtMenu, recorder, first);
        Report("first log-on fills", filled, baselineMs, count);
        Delivery replaced = Deliver(window, qtMenu, recorder, second);
        Report("second log-on replaces", replaced, baselineMs, count);
        worstGap = std::max({worstGap, filled.longestGapMs, replaced.longestGapMs});
    }
    printf("goal: no GUI gap of %.0f ms or more: %s (longest %.2f ms)\n", kStallGoalMs,
           worstGap < kStallGoalMs ? "met" : "missed", worstGap);
    *result = worstGap < kStallGoalMs ? 0 : 1;

    GuiThread::Call([recorder] { delete recorder; });
    window->Lock();
    window->Quit();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; i++) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {1000, 10000, 32767};
    return RunGuiBenchmark("application/x-vnd.qb-menu-bench", [&counts] {
        int result = 1;
        Run(counts, &result);
        return result;
    });
}
