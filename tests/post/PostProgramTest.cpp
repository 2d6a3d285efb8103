// quillbeam-post as a script runs it: a profile of its own with the program's settings file, the
// journal test server over a real socket, standard input a pipe, and the real keyring of the
// test session.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "CredentialStore.h"
#include "ExchangeAlerts.h"
#include "FindDirectory.h"
#include "JournalTestServer.h"
#include "MessageCodes.h"
#include "ProgramVersion.h"
#include "SettingsFile.h"
#include "SquidUsers.h"
#include "TestDirectories.h"
#include "TestWebServers.h"

extern char** environ;

namespace {

constexpr char kClientKeys[] = "&user=demo&password=demo&clientversion=BeOS%2DQuillbeam%2F1%2E61";

struct Outcome {
    int status = -1;
    std::string output;
    std::string errors;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof(buffer))) > 0) text.append(buffer, size_t(count));
    return text;
}

// Runs the program with these arguments and input on a pipe; with closeInput false the pipe
// stays open and empty, as a script's that never writes.
Outcome RunPost(const std::vector<std::string>& arguments, const std::string& input,
                bool closeInput = true) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char*> words = {const_cast<char*>(QB_POST_PROGRAM)};
    for (const std::string& word : arguments) words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, QB_POST_PROGRAM, &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) return {};
    if (!input.empty()) (void)!write(in[1], input.data(), input.size());
    if (closeInput) close(in[1]);
    Outcome outcome;
    outcome.output = ReadAll(out[0]);
    outcome.errors = ReadAll(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!closeInput) close(in[1]);
    close(out[0]);
    close(err[0]);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string Body(const std::string& request) {
    size_t start = request.find("\r\n\r\n");
    std::string body = start == std::string::npos ? "" : request.substr(start + 4);
    if (!body.empty() && body.back() == '\0') body.pop_back();
    return body;
}

// The five date fields of a body sent now, as the request writes them.
std::string DateFields(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    strftime(text, sizeof(text), "&year=%Y&mon=%m&day=%d&hour=%H&min=%M", &local);
    return text;
}

class PostProgram : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A run that ends before reading its input (a usage error) closes the pipe under the
        // test's write.
        signal(SIGPIPE, SIG_IGN);
        sServer = new JournalTestServer();
        ASSERT_EQ(sServer->Start(), B_OK);
    }
    static void TearDownTestSuite() {
        delete sServer;
        sServer = nullptr;
    }

    void SetUp() override {
        fProfile = TestDirectories::Current().Root() + "/profile-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fFirstRequest = sServer->Requests().size();
        WriteSettings("127.0.0.1:" + std::to_string(sServer->Port()), "demo");
        fPasswordFile = fProfile + "/password";
        std::ofstream(fPasswordFile) << "demo\n";
    }

    // The profile's settings as the program leaves them: server, user and the moods it saw, and
    // with a proxy port, the proxy on this machine switched on, with its user name.
    void WriteSettings(const std::string& host, const std::string& user, uint16 proxyPort = 0,
                       const std::string& proxyUser = "") {
        ASSERT_EQ(set_profile_directory(fProfile.c_str()), B_OK);
        BPath folder;
        ASSERT_EQ(
            find_application_directory(B_USER_SETTINGS_DIRECTORY, kProgramSignature, &folder, true),
            B_OK);
        SettingsFile settings("Settings", "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
        settings.AddString("server_host", host.c_str());
        settings.AddString("username", user.c_str());
        BMessage moods(kSavedMoodsRecord);
        moods.AddInt16("mood_count", 1);
        moods.AddInt16("high_mood_id", 1);
        moods.AddString("mood_1_id", "1");
        moods.AddString("mood_1_name", "happy");
        settings.AddMessage("saved_moods", &moods);
        if (proxyPort != 0) {
            settings.AddBool("use_proxy", true);
            settings.AddString("proxy_address", "127.0.0.1");
            settings.AddString("proxy_port", std::to_string(proxyPort).c_str());
            settings.AddString("proxy_user", proxyUser.c_str());
        }
        ASSERT_EQ(settings.Save(), B_OK);
        set_profile_directory("");
    }

    std::vector<std::string> Options(std::vector<std::string> extra) const {
        extra.insert(extra.begin(), {"--profile", fProfile});
        return extra;
    }

    // The bodies that reached the server during this test, once there are count of them (the
    // server records a request when its connection ends, which may be after the program ended).
    std::vector<std::string> NewBodies(size_t count) const {
        sServer->WaitForRequests(fFirstRequest + count, std::chrono::seconds(10));
        std::vector<std::string> bodies;
        const std::vector<std::string> requests = sServer->Requests();
        for (size_t i = fFirstRequest; i < requests.size(); i++)
            bodies.push_back(Body(requests[i]));
        return bodies;
    }

    static JournalTestServer* sServer;
    std::string fProfile;
    std::string fPasswordFile;
    size_t fFirstRequest = 0;
};

JournalTestServer* PostProgram::sServer = nullptr;

TEST_F(PostProgram, SendsTheOptionsAsTheWritersPostDoes) {
    const std::string textFile = fProfile + "/entry.txt";
    std::ofstream(textFile) << "From a file";
    struct Case {
        std::vector<std::string> options;
        std::string input;
        // The body between the date fields and the keys every request ends with.
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {{"--subject", "Hello there"},
         "Line one\nLine two\n",
         "mode=postevent&event=Line%20one%0ALine%20two%0A&subject=Hello%20there",
         "&prop_opt_preformatted=0&ver=1"},
        // A mood the server sent goes by its id, any other name as text.
        {{"--subject=S", "--mood", "happy", "--music", "A song"},
         "x",
         "mode=postevent&event=x&subject=S",
         "&prop_current_music=A%20song&prop_current_moodid=1&prop_opt_preformatted=0&ver=1"},
        {{"--subject", "S", "--mood=grumpy"},
         "x",
         "mode=postevent&event=x&subject=S",
         "&prop_current_mood=grumpy&prop_opt_preformatted=0&ver=1"},
        {{"--subject", "S", "--security", "friends", "--journal", "team_notes", "--preformatted"},
         "<b>x</b>",
         "mode=postevent&event=%3Cb%3Ex%3C%2Fb%3E&subject=S",
         "&security=usemask&allowmask=1&usejournal=team%5Fnotes&prop_opt_preformatted=1&ver=1"},
        // The own journal is not named.
        {{"--subject", "", "--security", "private", "--journal", "default"},
         "x",
         "mode=postevent&event=x&subject=",
         "&security=private&prop_opt_preformatted=0&ver=1"},
        {{"--subject", "S", "--file", textFile},
         "standard input is not read",
         "mode=postevent&event=From%20a%20file&subject=S",
         "&prop_opt_preformatted=0&ver=1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = Options(c.options);
        options.insert(options.end(), {"--password-file", fPasswordFile});
        const size_t first = sServer->Requests().size();
        const std::time_t before = std::time(nullptr);
        const Outcome outcome = RunPost(options, c.input);
        const std::time_t after = std::time(nullptr);
        EXPECT_EQ(outcome.status, 0) << c.before << "\n" << outcome.errors;
        // The server names the new entry's page, which is what is printed.
        EXPECT_TRUE(outcome.output.starts_with("http://localhost/users/") &&
                    outcome.output.ends_with(".html\n"))
            << outcome.output;
        sServer->WaitForRequests(first + 1, std::chrono::seconds(10));
        const std::vector<std::string> requests = sServer->Requests();
        ASSERT_EQ(requests.size(), first + 1) << c.before;
        const std::string body = Body(requests.back());
        // The minute may turn during the run.
        EXPECT_TRUE(body == c.before + DateFields(before) + c.after + kClientKeys ||
                    body == c.before + DateFields(after) + c.after + kClientKeys)
            << body;
    }
}

TEST_F(PostProgram, EachOutcomeHasItsExitStatus) {
    const std::string wrongPassword = fProfile + "/wrong";
    std::ofstream(wrongPassword) << "not it";
    // Refused: the server's own words.
    Outcome refused = RunPost(Options({"--subject", "S", "--password-file", wrongPassword}), "x");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "quillbeam-post: Invalid password\n");
    EXPECT_EQ(refused.output, "");

    // Bad usage, before anything is sent.
    const std::string tryHelp = "\nTry 'quillbeam-post --help' for more information.\n";
    const std::pair<std::vector<std::string>, std::string> usage[] = {
        {{"--subject", "S", "--bogus"}, "quillbeam-post: unrecognized option '--bogus'"},
        {{"--music", "m"}, "quillbeam-post: option '--subject' is required"},
        {{"--subject"}, "quillbeam-post: option '--subject' needs a value"},
        {{"--subject", "S", "--security", "secret"},
         "quillbeam-post: option '--security' takes public, private or friends"},
        {{"--subject", "S", "stray"}, "quillbeam-post: unexpected argument 'stray'"},
    };
    for (const auto& [options, message] : usage) {
        Outcome outcome = RunPost(options, "x");
        EXPECT_EQ(outcome.status, 2) << message;
        EXPECT_EQ(outcome.errors, message + tryHelp);
    }
    Outcome unreadable =
        RunPost(Options({"--subject", "S", "--password-file", fProfile + "/none"}), "x");
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.errors, "quillbeam-post: cannot read the password file '" + fProfile +
                                     "/none': No such file or directory\n");
    EXPECT_EQ(NewBodies(1).size(), 1u);

    // A server that names no page: the item id.
    sServer->QueueScriptedReply({{"success", "OK"}, {"itemid", "77"}});
    Outcome withoutLink =
        RunPost(Options({"--subject", "S", "--password-file", fPasswordFile}), "x");
    EXPECT_EQ(withoutLink.status, 0);
    EXPECT_EQ(withoutLink.output, "77\n");

    // A network failure: the alert the program shows, on standard error.
    WriteSettings("127.0.0.1:1", "demo");
    Outcome unreachable =
        RunPost(Options({"--subject", "S", "--password-file", fPasswordFile}), "x");
    EXPECT_EQ(unreachable.status, 3);
    EXPECT_EQ(unreachable.errors.rfind("quillbeam-post: Network Error : Can't connect to site.\n"
                                       "127.0.0.1, port 1: Connection refused.",
                                       0),
              0u)
        << unreachable.errors;
}

TEST_F(PostProgram, HelpAndVersion) {
    Outcome help = RunPost({"--help"}, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: quillbeam-post --subject TEXT [OPTION]...\n", 0), 0u);
    Outcome version = RunPost({"--version"}, "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "quillbeam-post (Quillbeam) 1.61\n");
}

// The password the program remembered for the profile is used; without one the run ends at once
// with a usage error, though standard input stays open, and sends nothing.
TEST_F(PostProgram, ThePasswordComesFromTheProfilesKeyringEntry) {
    if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
        GTEST_SKIP() << "no session bus; run inside scripts/test-session.sh";
    WriteSettings("127.0.0.1:" + std::to_string(sServer->Port()), "nobody-remembered");
    Outcome missing = RunPost(Options({"--subject", "S"}), "", false);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.errors,
              "quillbeam-post: no password for nobody-remembered: Quillbeam remembers none (log "
              "on with \"Remember Password\" once); give --password-file\n");

    ASSERT_EQ(set_profile_directory(fProfile.c_str()), B_OK);
    CredentialStore keyring(kProgramSignature);
    ASSERT_EQ(keyring.Store("demo", "demo"), B_OK);
    Outcome posted = RunPost(Options({"--subject", "S", "--user", "demo"}), "x");
    EXPECT_EQ(keyring.Remove("demo"), B_OK);
    set_profile_directory("");
    EXPECT_EQ(posted.status, 0) << posted.errors;
    // The run without a password sent nothing: this post is the test's only request.
    const std::vector<std::string> bodies = NewBodies(1);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(bodies[0].ends_with(kClientKeys)) << bodies[0];
}

// Through a proxy that asks who uses it, the proxy's user name from the settings and the password
// the program filed for it go to the proxy, never to the server; without the password the run
// ends with the program's alert.
TEST_F(PostProgram, TheProxyGetsItsUserNameAndThePasswordFiledForIt) {
    if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
        GTEST_SKIP() << "no session bus; run inside scripts/test-session.sh";
    if (std::string why = TestWebServer::WhyUnavailable(TestWebServer::Kind::kSquid); !why.empty())
        GTEST_SKIP() << why;
    SquidUsers users;
    ASSERT_EQ(users.Make({{"kim", "s3cret:proxy"}}), "");
    TestWebServer proxy;
    TestWebServer::Options options;
    options.extraConfiguration = users.Configuration();
    ASSERT_EQ(proxy.Start(TestWebServer::Kind::kSquid, options), "");
    const std::string server = "127.0.0.1:" + std::to_string(sServer->Port());
    const std::vector<std::string> post =
        Options({"--subject", "S", "--password-file", fPasswordFile});

    WriteSettings(server, "demo", proxy.Port(), "kim");
    ASSERT_EQ(set_profile_directory(fProfile.c_str()), B_OK);
    CredentialStore keyring(kProxyKeyring);
    ASSERT_EQ(keyring.Store("kim", "s3cret:proxy"), B_OK);
    const Outcome posted = RunPost(post, "x");
    EXPECT_EQ(keyring.Remove("kim"), B_OK);
    set_profile_directory("");
    EXPECT_EQ(posted.status, 0) << posted.errors;
    ASSERT_TRUE(sServer->WaitForRequests(fFirstRequest + 1, std::chrono::seconds(60)));
    const std::string received = sServer->Requests()[fFirstRequest];
    EXPECT_NE(received.find("mode=postevent"), std::string::npos) << received;
    EXPECT_EQ(received.find("Proxy-Authorization"), std::string::npos) << received;

    // No password filed: the user name alone, which the proxy refuses; no user name: nothing.
    const std::pair<std::string, const char*> refusals[] = {{"kim", kProxyRefusedCredentials},
                                                            {"", kProxyAsksForCredentials}};
    for (const auto& [proxyUser, alert] : refusals) {
        WriteSettings(server, "demo", proxy.Port(), proxyUser);
        const Outcome refused = RunPost(post, "x");
        EXPECT_EQ(refused.status, 3) << proxyUser;
        EXPECT_EQ(refused.errors.rfind("quillbeam-post: " + std::string(alert) +
                                           "\n127.0.0.1, port " + std::to_string(proxy.Port()),
                                       0),
                  0u)
            << refused.errors;
    }
    EXPECT_EQ(NewBodies(1).size(), 1u);
}

// Reads what the terminal shows until it holds wanted or the program closes its side.
bool ReadUntil(int master, const std::string& wanted, std::string* shown) {
    char buffer[256];
    while (shown->find(wanted) == std::string::npos) {
        pollfd ready = {master, POLLIN, 0};
        if (poll(&ready, 1, 30000) <= 0) return false;
        const ssize_t count = read(master, buffer, sizeof(buffer));
        if (count <= 0) return false;
        shown->append(buffer, size_t(count));
    }
    return true;
}

// On a terminal, a password nobody remembered is asked for, without echo; then the text is
// typed on the same terminal and ends with Ctrl+D.
TEST_F(PostProgram, OnATerminalThePasswordIsAskedFor) {
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(QB_POST_PROGRAM, QB_POST_PROGRAM, "--profile", fProfile.c_str(), "--subject", "S",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string shown;
    ASSERT_TRUE(ReadUntil(master, "Password for demo: ", &shown)) << shown;
    ASSERT_EQ(write(master, "demo\n", 5), 5);
    // The line after the question comes once echo is back, and input typed before it is dropped.
    ASSERT_TRUE(ReadUntil(master, "Password for demo: \r\n", &shown)) << shown;
    ASSERT_EQ(write(master, "Typed\n\x04", 7), 7);
    ReadUntil(master, "no such text", &shown);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_EQ(shown.find("demo\r\n"), std::string::npos) << "the password was echoed: " << shown;
    const std::vector<std::string> bodies = NewBodies(1);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].rfind("mode=postevent&event=Typed%0A&subject=S&", 0), 0u) << bodies[0];
    EXPECT_TRUE(bodies[0].ends_with(kClientKeys)) << bodies[0];
}

}  // namespace
