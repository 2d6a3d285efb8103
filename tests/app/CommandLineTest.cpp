#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BPath.h"
#include "CommandLine.h"
#include "FindDirectory.h"

namespace {

CommandLine Parse(std::vector<const char*> words) {
    words.insert(words.begin(), "quillbeam");
    return CommandLine(int(words.size()), words.data());
}

TEST(CommandLine, TellsItsOwnOptionsFromTheToolkitsAndRefusesTheRest) {
    struct Case {
        std::vector<const char*> words;
        bool run;
        int status;
        std::string profile;
        std::vector<std::string> toolkit;
        std::string errors;
    };
    const std::string tryHelp = "\nTry 'quillbeam --help' for more information.\n";
    const Case cases[] = {
        {{}, true, 0, "", {}, ""},
        {{"--profile", "/p"}, true, 0, "/p", {}, ""},
        {{"--profile=/p", "-reverse"}, true, 0, "/p", {"-reverse"}, ""},
        // Qt's options, with their values, in both of the forms Qt reads.
        {{"-platform", "offscreen", "--style=Fusion", "-display", ":3"},
         true,
         0,
         "",
         {"-platform", "offscreen", "--style=Fusion", "-display", ":3"},
         ""},
        {{"--bogus"}, false, 2, "", {}, "quillbeam: unrecognized option '--bogus'" + tryHelp},
        {{"-x"}, false, 2, "", {}, "quillbeam: unrecognized option '-x'" + tryHelp},
        {{"entry.txt"}, false, 2, "", {}, "quillbeam: unexpected argument 'entry.txt'" + tryHelp},
        {{"--profile"}, false, 2, "", {}, "quillbeam: option '--profile' needs a folder" + tryHelp},
        {{"--profile="},
         false,
         2,
         "",
         {},
         "quillbeam: option '--profile' needs a folder" + tryHelp},
        // A toolkit option without its value is no option of anybody's.
        {{"-style"}, false, 2, "", {}, "quillbeam: unrecognized option '-style'" + tryHelp},
        // Help ends the reading: what follows is not judged.
        {{"--help", "--bogus"}, false, 0, "", {}, ""},
    };
    for (const Case& c : cases) {
        const std::string words = c.words.empty() ? "(none)" : c.words[0];
        CommandLine line = Parse(c.words);
        EXPECT_EQ(line.ShouldRun(), c.run) << words;
        EXPECT_EQ(line.ExitStatus(), c.status) << words;
        EXPECT_EQ(line.Profile(), c.profile) << words;
        EXPECT_EQ(line.ToolkitOptions(), c.toolkit) << words;
        EXPECT_EQ(line.Errors(), c.errors) << words;
    }
}

TEST(CommandLine, AProfileFolderIsMadeAndHoldsTheSettings) {
    const std::string folder = testing::TempDir() + "qb-command-line-profile";
    std::system(("rm -rf '" + folder + "'").c_str());
    CommandLine line = Parse({"--profile", folder.c_str()});
    ASSERT_TRUE(line.Apply());
    BPath settings;
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &settings), B_OK);
    EXPECT_EQ(std::string(settings.Path()), folder + "/config");
    EXPECT_EQ(access(settings.Path(), W_OK), 0);
    set_profile_directory("");

    // A folder that cannot be made ends the program before it starts.
    CommandLine blocked = Parse({"--profile", "/proc/qb-no-such-profile"});
    EXPECT_FALSE(blocked.Apply());
    EXPECT_FALSE(blocked.ShouldRun());
    EXPECT_EQ(blocked.ExitStatus(), 1);
    EXPECT_NE(blocked.Errors().find("'/proc/qb-no-such-profile' cannot be used"),
              std::string::npos);
    set_profile_directory("");
    std::system(("rm -rf '" + folder + "'").c_str());
}

// What the program prints and its exit status, run as a user runs it from a shell.
struct Outcome {
    int status;
    std::string output;
    std::string errors;
};

std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Outcome RunProgram(const std::string& arguments) {
    const std::string out = testing::TempDir() + "qb-command-line.out";
    const std::string err = testing::TempDir() + "qb-command-line.err";
    const int raw = std::system(
        (std::string(QB_PROGRAM) + " " + arguments + " >" + out + " 2>" + err + " </dev/null")
            .c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), ReadAll(err)};
}

TEST(CommandLine, TheProgramAnswersHelpVersionAndABadOption) {
    Outcome help = RunProgram("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: quillbeam [OPTION]...\n", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("--profile DIR"), std::string::npos);
    EXPECT_EQ(help.errors, "");

    Outcome version = RunProgram("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "Quillbeam 1.61\n");

    Outcome bad = RunProgram("--bogus");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.output, "");
    EXPECT_EQ(bad.errors,
              "quillbeam: unrecognized option '--bogus'\n"
              "Try 'quillbeam --help' for more information.\n");
}

// Without a display Qt starts only when it gets "-platform offscreen" from the command line; the
// program then makes its first settings file in the profile, not in the user's own folder, and
// SIGTERM quits it.
TEST(CommandLine, QtsOptionsReachQtAndTheProfileHoldsTheFiles) {
    const std::string profile = testing::TempDir() + "qb-command-line-run";
    std::system(("rm -rf '" + profile + "'").c_str());
    const std::string settings = profile + "/config/x-ZVK/Quillbeam-Client/Settings";
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        execl(QB_PROGRAM, QB_PROGRAM, "--profile", profile.c_str(), "-platform", "offscreen",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 600 && access(settings.c_str(), F_OK) != 0; i++) {
        if ((ended = waitpid(program, &status, WNOHANG) == program)) break;
        usleep(50000);
    }
    ASSERT_FALSE(ended) << "the program ended with status " << WEXITSTATUS(status);
    EXPECT_EQ(access(settings.c_str(), F_OK), 0);
    kill(program, SIGTERM);
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string own = std::string(getenv("XDG_CONFIG_HOME")) + "/x-ZVK";
    EXPECT_NE(access(own.c_str(), F_OK), 0) << "the user's own settings folder was made";
    std::system(("rm -rf '" + profile + "'").c_str());
}

}  // namespace
