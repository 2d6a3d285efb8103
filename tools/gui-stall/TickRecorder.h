// A 1 ms timer on the GUI thread that records the longest gap between its ticks: how long the
// GUI thread was kept from its loop. Made, used and deleted on the GUI thread only.
#pragma once

#include <QTimer>
#include <algorithm>
#include <chrono>

struct TickRecorder {
    using Clock = std::chrono::steady_clock;

    QTimer timer;
    Clock::time_point last;
    double longestMs = 0;
    long ticks = 0;

    void Start() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            Clock::time_point now = Clock::now();
            longestMs =
                std::max(longestMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            ++ticks;
        });
        Reset();
        timer.start();
    }
    void Reset() {
        last = Clock::now();
        longestMs = 0;
        ticks = 0;
    }
};
