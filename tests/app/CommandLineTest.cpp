/*
 * Checks how a command line is read and carried out, at two levels. The first tests hand word
 * lists to the parser inside this process and look at its verdict, then apply a profile, which
 * changes where the process finds its folders until it is set again. The later tests start the
 * built program, through a shell where it ends by itself and by fork where it needs a signal, and
 * compare its output, exit status and files. Status 2 marks a refused command line, 1 one that was
 * read but could not be carried out.
 */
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
#include "JournalArchive.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"

namespace {

// Takes the list by value so that it can put the program's name in front as argv[0]. No null
// pointer follows the last word, unlike in main's argv, so the parser has to go by the count.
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
    // Starts with a newline because it is joined straight onto the message: the errors are two
    // lines, both ended.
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
        // An empty list has no first word to name the case by. Cases that start with the same word
        // share a label, so for those the values in the failure tell which one it was.
        const std::string words = c.words.empty() ? "(none)" : c.words[0];
        CommandLine line = Parse(c.words);
        EXPECT_EQ(line.ShouldRun(), c.run) << words;
        EXPECT_EQ(line.ExitStatus(), c.status) << words;
        EXPECT_EQ(line.Profile(), c.profile) << words;
        EXPECT_EQ(line.ToolkitOptions(), c.toolkit) << words;
        EXPECT_EQ(line.Errors(), c.errors) << words;
    }
}

TEST(CommandLine, ReadsAnExportWithItsUserAndJournal) {
    CommandLine all = Parse({"--export", "html", "/out"});
    ASSERT_TRUE(all.ShouldRun());
    // Asserted, not expected, because the lines below dereference the export.
    ASSERT_TRUE(all.Export());
    EXPECT_EQ(all.Export()->format, "html");
    EXPECT_EQ(all.Export()->folder, "/out");
    // An option that was not given stays unset, which the program can tell from a name that was
    // given.
    EXPECT_FALSE(all.Export()->user);
    EXPECT_FALSE(all.Export()->journal);

    // Mixes both ways of giving a value and puts options before and after the export, whose two
    // words must stay together.
    CommandLine one =
        Parse({"--user=alice", "--export", "json", "/out", "--journal", "club", "--profile", "/p"});
    ASSERT_TRUE(one.Export());
    EXPECT_EQ(one.Export()->user, "alice");
    EXPECT_EQ(one.Export()->journal, "club");
    EXPECT_EQ(one.Profile(), "/p");
    EXPECT_FALSE(Parse({}).Export());

    const std::string tryHelp = "\nTry 'quillbeam --help' for more information.\n";
    // Holds the middle of the message; the loop adds the program's name and the closing hint.
    const std::pair<std::vector<const char*>, std::string> refused[] = {
        {{"--export", "pdf", "/out"}, "unknown export format 'pdf' (markdown, json or html)"},
        {{"--export", "html"}, "option '--export' needs a format and a folder"},
        {{"--export", "html", ""}, "option '--export' needs a folder"},
        {{"--user", "alice"}, "option '--user' goes with '--export'"},
        {{"--journal=club"}, "option '--journal' goes with '--export'"},
        {{"--export", "json", "/out", "--user"}, "option '--user' needs a name"},
        {{"--export", "json", "/out", "--journal="}, "option '--journal' needs a name"},
    };
    for (const auto& [words, error] : refused) {
        CommandLine line = Parse(words);
        EXPECT_FALSE(line.ShouldRun()) << error;
        EXPECT_EQ(line.ExitStatus(), 2) << error;
        EXPECT_EQ(line.Errors(), "quillbeam: " + error + tryHelp);
    }
}

TEST(CommandLine, AProfileFolderIsMadeAndHoldsTheSettings) {
    const std::string folder = testing::TempDir() + "qb-command-line-profile";
    // Clears what an earlier run may have left, so that the folder found below was made by Apply.
    std::system(("rm -rf '" + folder + "'").c_str());
    CommandLine line = Parse({"--profile", folder.c_str()});
    ASSERT_TRUE(line.Apply());
    BPath settings;
    // Asks for the folder the way other code does, which shows that Apply changed the answer for
    // the whole process.
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &settings), B_OK);
    EXPECT_EQ(std::string(settings.Path()), folder + "/config");
    EXPECT_EQ(access(settings.Path(), W_OK), 0);
    set_profile_directory("");

    // A folder that cannot be made ends the program before it starts.
    CommandLine blocked = Parse({"--profile", "/proc/qb-no-such-profile"});
    // Nothing can be created under /proc, even by root, so this fails whoever runs the test. The
    // failure also turns ShouldRun false, with status 1 where a parse error gives 2.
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

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Outcome RunProgram(const std::string& arguments) {
    // ctest runs the tests of this file as processes of their own, side by side: each needs
    // files of its own.
    const std::string stem = testing::TempDir() + "qb-command-line-" + std::to_string(getpid());
    // The shell empties both files at the start of a run and they are read before this returns, so
    // several runs in one test can share the names.
    const std::string out = stem + ".out";
    const std::string err = stem + ".err";
    // The arguments reach the shell as they are, so callers put quotes around paths. The call
    // returns once the program has ended and its output is complete.
    const int raw = std::system(
        (std::string(QB_PROGRAM) + " " + arguments + " >" + out + " 2>" + err + " </dev/null")
            .c_str());
    // The raw value is a wait status: an exit with 2 arrives as 512 on Linux, and WEXITSTATUS
    // makes it 2 again. Exit codes run from 0 to 255, so -1 cannot be mistaken for one.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), ReadAll(err)};
}

TEST(CommandLine, TheProgramAnswersHelpVersionAndABadOption) {
    Outcome help = RunProgram("--help");
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix.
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

// A profile whose settings name the user who logged on last and whose archive holds two of
// their journals.
std::string ExportProfile() {
    // The name carries no process id, unlike RunProgram's files: a second test calling this could
    // have its folder removed by the first when both run side by side.
    const std::string profile = testing::TempDir() + "qb-command-line-export";
    std::system(("rm -rf '" + profile + "'").c_str());
    // Needed just while the settings file is written, so that it lands in the profile; the program
    // gets the folder by its own option later.
    EXPECT_EQ(set_profile_directory(profile.c_str()), B_OK);
    {
        SettingsFile settings("Settings", "x-ZVK/Quillbeam-Client");
        settings.AddString(SettingsKeys::kUsername, "alice");
        settings.AddString(SettingsKeys::kServerHost, "127.0.0.1:8080");
        EXPECT_EQ(settings.Save(), B_OK);
    }
    set_profile_directory("");
    const std::string archives = profile + "/data/x-ZVK/Quillbeam-Client/Archives";
    std::system(("mkdir -p '" + archives + "'").c_str());
    // Destroyed on return, so this process has let go of the archive before the program opens it.
    std::unique_ptr<JournalArchive> archive;
    // The file name must match what the program derives from the user and server saved above, with
    // the colon of the port as an underscore; otherwise the export finds no archive.
    EXPECT_EQ(JournalArchive::Open(archives + "/alice@127.0.0.1_8080.archive", &archive), B_OK);
    // The export test depends on these counts and dates: two entries here and one in "club" make
    // its 3, and the months become folders, as "2024-02-03" does in alice/2024/02.
    EXPECT_EQ(archive->StoreEntries("", {{1, "2024-01-02 03:04:05", "Mine", "<p>one</p>"},
                                         {2, "2024-02-03 04:05:06", "Also mine", "two"}}),
              B_OK);
    EXPECT_EQ(archive->StoreEntries("club", {{7, "2023-05-06 07:08:09", "Club", "three"}}), B_OK);
    return profile;
}

TEST(CommandLine, ExportsTheArchiveWithoutWindows) {
    const std::string profile = ExportProfile();
    const std::string out = profile + "/out";
    // This run has to come first: it creates the folder that makes the next export move on to
    // "out-2".
    Outcome all = RunProgram("--profile '" + profile + "' --export html '" + out + "'");
    EXPECT_EQ(all.status, 0) << all.errors;
    EXPECT_EQ(all.output, "Exported 3 entries to " + out + "\n");
    EXPECT_EQ(access((out + "/index.html").c_str(), F_OK), 0);
    EXPECT_EQ(access((out + "/alice/2024/02/index.html").c_str(), F_OK), 0);
    EXPECT_EQ(access((out + "/club/2023/05/index.html").c_str(), F_OK), 0);

    // The user's own journal by their name; the folder taken, the next name.
    Outcome own =
        RunProgram("--profile '" + profile + "' --export json '" + out + "' --journal alice");
    EXPECT_EQ(own.status, 0) << own.errors;
    EXPECT_EQ(own.output, "Exported 2 entries to " + out + "-2\n");
    EXPECT_NE(ReadAll(out + "-2/journal.json").find("\"Also mine\""), std::string::npos);

    // The name given here wins over the saved "alice", while the server still comes from the
    // settings, as the message shows.
    Outcome stranger =
        RunProgram("--profile '" + profile + "' --export json '" + out + "' --user bob");
    EXPECT_EQ(stranger.status, 1);
    EXPECT_EQ(stranger.errors,
              "quillbeam: there is no archive of bob on 127.0.0.1:8080 yet: open the Archive in "
              "Quillbeam once to sync it\n");

    // The archive exists but has nothing from this journal, which is an error and not an export of
    // 0 entries.
    Outcome club =
        RunProgram("--profile '" + profile + "' --export json '" + out + "' --journal book");
    EXPECT_EQ(club.status, 1);
    EXPECT_EQ(club.errors,
              "quillbeam: the archive of alice on 127.0.0.1:8080 holds no entries of the journal "
              "'book'\n");

    // The subfolder is a new profile without settings, so there is no last user to fall back on.
    Outcome nobody = RunProgram("--profile '" + profile + "/none' --export json '" + out + "'");
    EXPECT_EQ(nobody.status, 1);
    EXPECT_EQ(nobody.errors, "quillbeam: no user name: give --user, or log on once in Quillbeam\n");
    std::system(("rm -rf '" + profile + "'").c_str());
}

// Without a display Qt starts only when it gets "-platform offscreen" from the command line; the
// program then makes its first settings file in the profile, not in the user's own folder, and
// SIGTERM quits it.
TEST(CommandLine, QtsOptionsReachQtAndTheProfileHoldsTheFiles) {
    const std::string profile = testing::TempDir() + "qb-command-line-run";
    std::system(("rm -rf '" + profile + "'").c_str());
    const std::string settings = profile + "/config/x-ZVK/Quillbeam-Client/Settings";
    // RunProgram would wait for an end that does not come by itself; a fork gives the process id
    // to signal.
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // Changed in the child, so the test's own environment keeps its values.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        execl(QB_PROGRAM, QB_PROGRAM, "--profile", profile.c_str(), "-platform", "offscreen",
              static_cast<char*>(nullptr));
        // Reached when execl fails. _exit leaves out the exit handlers and buffered output copied
        // from the test process, and the loop below then reports 127.
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    // Waits for the settings file as the sign of a finished start, for up to 600 rounds of 50 ms,
    // about 30 seconds.
    for (int i = 0; i < 600 && access(settings.c_str(), F_OK) != 0; i++) {
        // With WNOHANG the call gives 0 while the program runs. Once it gives the id, the process
        // is reaped and the id may be reused, so the assertion below stops the test before the
        // kill.
        if ((ended = waitpid(program, &status, WNOHANG) == program)) break;
        usleep(50000);
    }
    ASSERT_FALSE(ended) << "the program ended with status " << WEXITSTATUS(status);
    // Expected, not asserted, so that after a timeout the program is still ended and reaped.
    EXPECT_EQ(access(settings.c_str(), F_OK), 0);
    kill(program, SIGTERM);
    ASSERT_EQ(waitpid(program, &status, 0), program);
    // A death by the signal itself would fail WIFEXITED: the program has to catch SIGTERM and quit
    // in order.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string own = std::string(getenv("XDG_CONFIG_HOME")) + "/x-ZVK";
    // Means something only if the folder was absent before the run.
    EXPECT_NE(access(own.c_str(), F_OK), 0) << "the user's own settings folder was made";
    std::system(("rm -rf '" + profile + "'").c_str());
}

}  // namespace
