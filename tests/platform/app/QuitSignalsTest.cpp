#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

// Reads one line from fd; empty at the end of the stream.
std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1) {
        line += c;
        if (c == '\n') break;
    }
    return line;
}

// The first signal becomes a quit request the program handles in its own time; a second ends it
// at once, as the signal does by default.
TEST(QuitSignals, TheFirstSignalRequestsTheQuitAndASecondEndsAtOnce) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        // Whatever the test runner ignores or blocks, the probe starts with the defaults.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        char* argv[] = {const_cast<char*>(QB_QUIT_SIGNALS_PROBE), nullptr};
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, QB_QUIT_SIGNALS_PROBE, &actions, &attributes, argv, environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(output[1]);

        EXPECT_EQ(ReadLine(output[0]), "ready\n");
        kill(pid, number);
        EXPECT_EQ(ReadLine(output[0]), "quit requested\n");
        kill(pid, number);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status));
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), number);
        }
        EXPECT_EQ(ReadLine(output[0]), "") << "one quit request only";
        close(output[0]);
    }
}

}  // namespace
