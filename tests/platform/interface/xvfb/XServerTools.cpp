/*
 * Runs command-line tools as child processes and reads the primary screen's pixels back for the
 * tests. RunTool collects a child's standard output through a pipe and then waits for its exit
 * status. The functions that touch Qt objects hand their work to GuiThread::Call, and ScreenPart
 * relies on its callers having done that.
 */
#include "XServerTools.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "BWindow.h"
#include "GuiThread.h"
#include "OS.h"
#include "WindowWidget.h"

extern char** environ;

bool RunTool(std::vector<std::string> arguments, std::string* output) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy of the write end; one left open here would keep read from ever
    // reporting the end of the output.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got;
    // Drained even when output is null, and before waitpid: a child facing a full pipe would block
    // and never exit.
    while (spawned == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        if (output != nullptr) output->append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 1;
    if (spawned == 0) waitpid(pid, &status, 0);
    return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The fraction is cut off, not rounded: 239.5 becomes "239".
std::string Number(float value) { return std::to_string(int(value)); }

bool WaitUpToAMinute(const std::function<bool()>& condition) {
    // 3000 waits of 20 ms make 60 s, not counting the time condition itself takes.
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        snooze(20000);
    }
    return condition();
}

bool IsExposed(BWindow* window) {
    return GuiThread::Call([window] {
        QWindow* handle = window->_Widget()->windowHandle();
        return window->_Widget()->isVisible() && handle != nullptr && handle->isExposed();
    });
}

namespace {
QImage ScreenPart(BRect frame) {
    // BRect's edges are inclusive, hence the added 1: BRect(where, where) has width 0 and gives
    // one pixel.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, int(frame.left), int(frame.top), frame.IntegerWidth() + 1,
                     frame.IntegerHeight() + 1)
        .toImage();
}
}  // namespace

rgb_color ScreenPixel(BPoint where) {
    return GuiThread::Call([where] {
        QColor pixel = ScreenPart(BRect(where, where)).pixelColor(0, 0);
        return make_color(uint8(pixel.red()), uint8(pixel.green()), uint8(pixel.blue()));
    });
}

bool HasDarkPixel(BRect frame) {
    return GuiThread::Call([frame] {
        QImage image = ScreenPart(frame);
        // Lightness runs from 0 to 255; the first pixel below 80 ends the scan.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < 80) return true;
        return false;
    });
}
