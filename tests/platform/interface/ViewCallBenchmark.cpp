// Measures view calls made from a thread other than the GUI thread: a call that returns a
// result from the GUI thread (a blocking hand-over and back), and a call that only queues its
// change for the GUI thread. Prints the median and 90th percentile in microseconds.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "BView.h"
#include "BWindow.h"
#include "GuiThread.h"
#include "OS.h"

namespace {

template <typename Function>
void Measure(const char* what, int rounds, Function&& function) {
    std::vector<bigtime_t> times;
    times.reserve(size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        bigtime_t start = system_time();
        function(i);
        times.push_back(system_time() - start);
    }
    std::sort(times.begin(), times.end());
    printf("%-48s median %5lld us, 90th percentile %5lld us (%d calls)\n", what,
           static_cast<long long>(times[times.size() / 2]),
           static_cast<long long>(times[times.size() * 9 / 10]), rounds);
}

}  // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    GuiThread::Start();
    std::thread worker([] {
        auto* window = new BWindow(BRect(100, 100, 400, 300), "Benchmark", B_TITLED_WINDOW, 0);
        auto* view = new BView(BRect(10, 10, 200, 100), "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        window->AddChild(view);
        window->Show();
        window->Lock();
        Measure("BView::IsFocus (blocking, answered by the GUI)", 5000,
                [view](int) { (void)view->IsFocus(); });
        Measure("BView::StringWidth (blocking, font metrics)", 5000,
                [view](int) { (void)view->StringWidth("Quillbeam"); });
        Measure("BView::MoveTo (queued for the GUI)", 5000,
                [view](int i) { view->MoveTo(float(10 + i % 7), 10); });
        window->Quit();
        GuiThread::StopLoop();
    });
    GuiThread::Loop();
    worker.join();
    return 0;
}
