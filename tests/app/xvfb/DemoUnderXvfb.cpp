// The demo as a newcomer meets it: scripts/demo.sh starts, says on one line where its server
// listens and where its profile is, the login window comes up with "demo" in Username, typing
// the password "demo" logs on to the demo journal, and Ctrl+Q ends the script, which leaves no
// server, no program, no profile and no remembered password behind and never touches the
// user's own folders. Each step's screen is saved as a PNG in the directory given. Runs inside
// drive-under-xvfb.sh, which provides DISPLAY and the user's directories. Exits 0 when every
// check held.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "CredentialStore.h"
#include "FindDirectory.h"
#include "ProgramVersion.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

// Every path below the user's own folders, with its size and time of change.
std::set<std::string> UsersFiles() {
    std::set<std::string> files;
    for (const char* variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const char* root = getenv(variable);
        if (root == nullptr) continue;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
            const auto time = std::filesystem::last_write_time(entry.path(), error);
            files.insert(entry.path().string() + " " +
                         std::to_string(entry.is_regular_file() ? entry.file_size() : 0) + " " +
                         std::to_string(time.time_since_epoch().count()));
        }
    }
    return files;
}

bool Accepts(int port) {
    const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(socketFd);
    return connected;
}

// Starts the script in a process group of its own, as a shell starts a command in the
// foreground, with its standard output going to outputPath.
pid_t StartDemo(const char* script, const char* build, const std::string& outputPath) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* arguments[] = {const_cast<char*>(script), const_cast<char*>(build), nullptr};
    pid_t demo = -1;
    if (posix_spawn(&demo, script, &actions, &attributes, arguments, environ) != 0) demo = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return demo;
}

// A started demo: the script, its login window, and what its line said.
struct Demo {
    pid_t script = -1;
    std::string login;
    int port = 0;
    std::string profile;
};

Demo Start(const char* script, const std::string& outputPath) {
    Demo demo;
    demo.script = StartDemo(script, QB_BUILD_DIR, outputPath);
    if (demo.script < 0) return demo;
    demo.login = WaitForWindow("Quillbeam v1\\.61");
    Check(!demo.login.empty(), "the login window appeared");
    // "... on 127.0.0.1:PORT and a throwaway profile in DIR, ... password \"demo\"."
    const std::string output = ReadAll(outputPath);
    const std::string server = "on 127.0.0.1:", profile = " and a throwaway profile in ";
    const size_t port = output.find(server), folder = output.find(profile, port);
    const bool said = port != std::string::npos && folder != std::string::npos &&
                      output.find('\n') + 1 == output.size() &&
                      output.ends_with("password \"demo\".\n");
    Check(said, "the script said what it did: " + output);
    if (said) {
        demo.port = atoi(output.c_str() + port + server.size());
        const size_t start = folder + profile.size();
        demo.profile = output.substr(start, output.find(',', start) - start);
    }
    Check(demo.port > 0 && Accepts(demo.port), "the server listens");
    Check(std::filesystem::exists(demo.profile + "/config/x-ZVK/Quillbeam-Client/Settings"),
          "the profile holds the settings");
    return demo;
}

void CheckNothingLeft(const Demo& demo) {
    Check(!demo.profile.empty() && !std::filesystem::exists(demo.profile), "the profile is gone");
    Check(demo.port > 0 && !Accepts(demo.port), "the server stopped");
    // "[/]" keeps pgrep from finding the shell that runs it.
    Check(Run("pgrep -f -- '[/]" + demo.profile.substr(1) + "'").empty(),
          "no process of the demo is left");
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "demo")) return 2;
    const std::set<std::string> before = UsersFiles();
    const std::string outputPath = gShots + "/demo-output.txt";
    Demo demo = Start(argv[1], outputPath);
    if (demo.script < 0) return 1;
    const std::string& login = demo.login;
    const std::string& profile = demo.profile;
    Shot("1-login");

    // Username holds "demo" already: only the password is typed.
    ClickAt(login, 150, 252);
    Type("demo");
    Shot("2-typed");
    ClickAt(login, 98, 307);
    const std::string writer = WaitForWindow("Demo Writer.s Dayleaf");
    Check(!writer.empty(), "the program logged on as demo to the demo journal");
    Shot("3-writer");

    QuitFrom(!writer.empty() ? writer : login, demo.script);
    CheckNothingLeft(demo);
    set_profile_directory(profile.c_str());
    std::string password;
    Check(CredentialStore(kProgramSignature).Lookup("demo", &password) != B_OK,
          "no password of the profile is left in the keyring");
    set_profile_directory("");

    // Ctrl+C in the terminal: SIGINT to the script's whole process group.
    Demo interrupted = Start(argv[1], outputPath);
    if (interrupted.script < 0) return 1;
    kill(-interrupted.script, SIGINT);
    int status = 0;
    Check(WaitFor([&] { return waitpid(interrupted.script, &status, WNOHANG) > 0; }),
          "Ctrl+C ended the script");
    CheckNothingLeft(interrupted);
    Check(UsersFiles() == before, "the user's own folders are untouched");
    return Finish();
}
