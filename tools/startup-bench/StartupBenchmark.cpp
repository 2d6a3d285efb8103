// Measures, on the X server named by DISPLAY, the time from exec to the first window of a given
// title being mapped, and the peak resident memory of the process, for the program and for a
// bare Qt program, alternately, and prints the minimum, median and maximum of each and the ratios
// of the medians; it exits with status 0 only when both ratios are within the goal (1.25, or
// the GOAL argument). Each run ends as a
// user ends it, by closing that window, so that the program keeps what it saves at quit and
// later starts are ordinary ones.
// Usage: startup_benchmark PROGRAM TITLE BARE_PROGRAM BARE_TITLE [RUNS [GOAL]]
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Sample {
    double milliseconds;
    long peakKilobytes;
};

double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

std::string WindowName(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply == nullptr) return {};
    std::string name(static_cast<const char*>(xcb_get_property_value(reply)),
                     size_t(xcb_get_property_value_length(reply)));
    free(reply);
    return name;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

// What a window manager sends when the user clicks the close box.
void AskToClose(xcb_connection_t* connection, xcb_window_t window) {
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

// Waits up to five seconds for child to end, then ends it.
bool Reap(pid_t child, rusage* usage) {
    int status;
    for (int tries = 0; tries < 500; tries++) {
        pid_t ended = wait4(child, &status, WNOHANG, usage);
        if (ended == child) return true;
        if (ended < 0) return false;
        usleep(10000);
    }
    fprintf(stderr, "a window did not close; ending its program\n");
    kill(child, SIGKILL);
    return wait4(child, &status, 0, usage) == child;
}

// Starts program, waits for its window titled title to be mapped, then closes that window.
bool Measure(xcb_connection_t* connection, const char* program, const std::string& title,
             Sample* sample) {
    double start = Now();
    pid_t child = fork();
    if (child == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) return false;
    xcb_window_t shown = XCB_WINDOW_NONE;
    while (shown == XCB_WINDOW_NONE) {
        xcb_generic_event_t* event = xcb_wait_for_event(connection);
        if (event == nullptr) break;
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (WindowName(connection, map->window) == title) shown = map->window;
        }
        free(event);
    }
    sample->milliseconds = Now() - start;
    if (shown != XCB_WINDOW_NONE)
        AskToClose(connection, shown);
    else
        kill(child, SIGTERM);
    rusage usage;
    if (!Reap(child, &usage)) return false;
    sample->peakKilobytes = usage.ru_maxrss;
    return shown != XCB_WINDOW_NONE;
}

struct Spread {
    double min, median, max;
};

template <typename Value>
Spread SpreadOf(std::vector<Value> values) {
    std::sort(values.begin(), values.end());
    return {double(values.front()), double(values[values.size() / 2]), double(values.back())};
}

// Prints one line of figures, with decimals places, and returns the ratio of the medians.
double Report(const char* what, const char* unit, int decimals, const Spread& program,
              const Spread& bare) {
    printf(
        "%s: program %.*f / %.*f / %.*f %s, bare Qt %.*f / %.*f / %.*f %s (min / median / max), "
        "ratio %.2f\n",
        what, decimals, program.min, decimals, program.median, decimals, program.max, unit,
        decimals, bare.min, decimals, bare.median, decimals, bare.max, unit,
        program.median / bare.median);
    return program.median / bare.median;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s PROGRAM TITLE BARE_PROGRAM BARE_TITLE [RUNS [GOAL]]\n", argv[0]);
        return 2;
    }
    int runs = argc > 5 ? atoi(argv[5]) : 10;
    const double goal = argc > 6 ? atof(argv[6]) : 1.25;
    if (runs < 1 || goal <= 0) {
        fprintf(stderr, "RUNS must be at least 1 and GOAL above 0\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    std::vector<double> programTimes, bareTimes;
    std::vector<long> programPeaks, barePeaks;
    // One run of each first, to warm the file cache and let the program make its settings file;
    // it is not counted.
    for (int run = -1; run < runs; run++) {
        Sample program, bare;
        if (!Measure(connection, argv[1], argv[2], &program) ||
            !Measure(connection, argv[3], argv[4], &bare)) {
            fprintf(stderr, "a run did not show its window\n");
            return 1;
        }
        if (run < 0) continue;
        programTimes.push_back(program.milliseconds);
        bareTimes.push_back(bare.milliseconds);
        programPeaks.push_back(program.peakKilobytes);
        barePeaks.push_back(bare.peakKilobytes);
    }
    printf("runs: %d, alternating\n", runs);
    const double timeRatio =
        Report("exec to window shown", "ms", 1, SpreadOf(programTimes), SpreadOf(bareTimes));
    const double memoryRatio =
        Report("peak resident memory", "KiB", 0, SpreadOf(programPeaks), SpreadOf(barePeaks));
    xcb_disconnect(connection);
    const bool met = timeRatio <= goal && memoryRatio <= goal;
    printf("goal: both ratios at most %.2f: %s\n", goal, met ? "met" : "not met");
    return met ? 0 : 1;
}
