#include "QtApplicationStart.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <string>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

std::vector<HeldMessage> sHeld;

bool IsSet(const char* name) {
    const char* value = getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Which of Qt's platforms is asked for decides what "the display" is.
std::string DisplayProblem() {
    const char* platform = getenv("QT_QPA_PLATFORM");
    std::string name = platform != nullptr ? platform : "";
    name = name.substr(0, name.find(':'));
    const bool windowSystem = name.empty() || name == "xcb" || name.rfind("wayland", 0) == 0;
    if (!windowSystem) return "the display platform \"" + name + "\" could not be started";
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
        return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    const bool wayland = name.rfind("wayland", 0) == 0 || !IsSet("DISPLAY");
    return std::string("cannot open display \"") + getenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY") +
           "\"";
}

// Qt reports a platform that cannot start with a fatal message, and aborts after it.
void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::string line =
            std::string(program_invocation_short_name) + ": " + DisplayProblem() + "\n";
        ssize_t written = write(STDERR_FILENO, line.data(), line.size());
        (void)written;
        // The process ends here, in the middle of Qt's start-up, with the system call itself, so
        // that no exit work of any runtime (a sanitizer's included) runs over that state.
        syscall(SYS_exit_group, 1);
    }
    sHeld.push_back({type, context.category != nullptr ? context.category : "", text});
}

}  // namespace

void CreateQtApplication(int& argc, char** argv) {
    QtMessageHandler previous = qInstallMessageHandler(&HoldMessage);
    new QApplication(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& message : sHeld) {
        QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        if (previous != nullptr)
            previous(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
    sHeld.clear();
}
