#include "PasswordPrompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

bool PasswordPrompt::Ask(const std::string& question, std::string* password) {
    if (isatty(STDIN_FILENO) == 0) return false;
    FILE* terminal = fopen("/dev/tty", "r+");
    if (terminal == nullptr) return false;
    const int fd = fileno(terminal);
    termios saved{};
    const bool quiet = tcgetattr(fd, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSAFLUSH, &silent);
    }
    fputs(question.c_str(), terminal);
    fflush(terminal);
    char* line = nullptr;
    size_t capacity = 0;
    const ssize_t length = getline(&line, &capacity, terminal);
    if (quiet) tcsetattr(fd, TCSAFLUSH, &saved);
    // The typed line break was not echoed.
    fputs("\n", terminal);
    fclose(terminal);
    const bool read = length > 0;
    if (read) password->assign(line, size_t(length) - (line[length - 1] == '\n' ? 1 : 0));
    free(line);
    return read;
}
