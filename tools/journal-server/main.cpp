// dayleaf-test-server: the journal test server as a program of its own, to try the client
// against on this machine. Runs until interrupted.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "JournalTestServer.h"
#include "ThrowawayCertificates.h"

namespace {

// Goes to stdout for --help and to stderr after a Fail message. The defaults are written out by
// hand: a change to kDefaultPageLimit or to the port in main has to be repeated here.
const char kUsage[] =
    "usage: dayleaf-test-server [options]\n"
    "\n"
    "A journal server for trying the client locally. It listens on 127.0.0.1 only and keeps\n"
    "one account in memory; nothing is written to disk.\n"
    "\n"
    "  --port N          port to listen on (default 8080; 0 picks a free one)\n"
    "  --account FILE    load the account from FILE (format in docs/test-server.md);\n"
    "                    without it a demo account is used: user \"demo\", password \"demo\"\n"
    "  --user NAME       replace the account's user name\n"
    "  --password TEXT   replace the account's password\n"
    "  --generate N      add N generated entries to the user's own journal\n"
    "  --tagged          give every entry of the user's own journal two or three tags\n"
    "  --friends N       add N generated users to each friends list, half of them mutual\n"
    "  --page-limit N    list at most N items in each sync reply (default 100)\n"
    "  --behaviour NAME  how every reply is framed: normal, keep-alive,\n"
    "                    keep-alive-without-length, chunked, close-without-length, slow\n"
    "  --certificate FILE, --key FILE\n"
    "                    serve HTTPS with this certificate chain and key (PEM files)\n"
    "  --throwaway-tls DIR\n"
    "                    serve HTTPS with a certificate for localhost and 127.0.0.1 made in DIR\n"
    "                    by a throwaway authority, DIR/authority.pem, for the client to trust\n"
    "  --verbose         print every request as it ends\n"
    "  --help            show this text\n"
    "\n"
    "Point the client at it on the Settings window's Server tab: Host 127.0.0.1:PORT, and\n"
    "for HTTPS the secure connection box (start the client with SSL_CERT_FILE naming the\n"
    "authority that signed the certificate).\n";

// The keys are matched exactly, case included, and are listed again in kUsage, so a new behaviour
// needs both.
const std::map<std::string, JournalTestServer::Behaviour> kBehaviours = {
    {"normal", JournalTestServer::Behaviour::kNormal},
    {"keep-alive", JournalTestServer::Behaviour::kKeepAlive},
    {"keep-alive-without-length", JournalTestServer::Behaviour::kKeepAliveWithoutLength},
    {"chunked", JournalTestServer::Behaviour::kChunked},
    {"close-without-length", JournalTestServer::Behaviour::kCloseWithoutLength},
    {"slow", JournalTestServer::Behaviour::kSlow},
};

// Only prints and hands back the exit status; the caller must return it from main to stop the
// program.
int Fail(const std::string& message) {
    fprintf(stderr, "dayleaf-test-server: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

// Reads all options into locals first, then shapes the account, blocks the signals, sets up TLS
// and starts the server, and finally sleeps until SIGINT or SIGTERM. Exit status 2 means bad
// options or files that could not be used, 1 that the server did not start, 0 a normal end or
// --help.
int main(int argc, char** argv) {
    long port = 8080;
    JournalAccount account = JournalAccount::Demo();
    const char* user = nullptr;
    const char* password = nullptr;
    JournalTestServer::Behaviour behaviour = JournalTestServer::Behaviour::kNormal;
    bool verbose = false;
    bool tagged = false;
    long generated = 0;
    long friends = 0;
    long pageLimit = long(JournalService::kDefaultPageLimit);
    const char* certificate = nullptr;
    const char* key = nullptr;
    const char* throwaway = nullptr;
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        // Steps i onto the option's value, so the loop's own i++ then passes it. With "--port
        // 9000" at 1 and 2, i becomes 2 here and 3 for the next option. Gives null when the option
        // is the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (option == "--help") {
            fputs(kUsage, stdout);
            return 0;
        } else if (option == "--verbose") {
            verbose = true;
        } else if (option == "--tagged") {
            tagged = true;
        } else if (option == "--port") {
            const char* text = value();
            char* end = nullptr;
            port = text != nullptr ? strtol(text, &end, 10) : -1;
            // The null test must come first, because end is still null when strtol was not called.
            // "80x" fails since end stops at the x, and 70000 fails the range. A number too large
            // for a long is clamped by strtol and so fails the range as well.
            if (text == nullptr || *end != '\0' || port < 0 || port > 65535)
                return Fail("--port needs a number from 0 to 65535");
        } else if (option == "--friends") {
            const char* text = value();
            char* end = nullptr;
            friends = text != nullptr ? strtol(text, &end, 10) : -1;
            if (text == nullptr || *end != '\0' || friends < 0 || friends > 1'000'000)
                return Fail("--friends needs a number from 0 to 1000000");
        } else if (option == "--generate" || option == "--page-limit") {
            const char* text = value();
            char* end = nullptr;
            const long number = text != nullptr ? strtol(text, &end, 10) : -1;
            // Generating 0 entries is the default and changes nothing, but a page has to hold at
            // least one item.
            const long lowest = option == "--generate" ? 0 : 1;
            if (text == nullptr || *end != '\0' || number < lowest || number > 10'000'000)
                return Fail(option + " needs a number from " + std::to_string(lowest) +
                            " to 10000000");
            (option == "--generate" ? generated : pageLimit) = number;
        } else if (option == "--account") {
            const char* path = value();
            if (path == nullptr) return Fail("--account needs a file");
            std::string error;
            if (JournalAccount::Load(path, &account, &error) != B_OK) return Fail(error);
        } else if (option == "--user") {
            if ((user = value()) == nullptr) return Fail("--user needs a name");
        } else if (option == "--password") {
            if ((password = value()) == nullptr) return Fail("--password needs a text");
        } else if (option == "--certificate") {
            if ((certificate = value()) == nullptr) return Fail("--certificate needs a file");
        } else if (option == "--key") {
            if ((key = value()) == nullptr) return Fail("--key needs a file");
        } else if (option == "--throwaway-tls") {
            if ((throwaway = value()) == nullptr) return Fail("--throwaway-tls needs a folder");
        } else if (option == "--behaviour") {
            const char* name = value();
            // The null check keeps find from building a std::string out of a null pointer. A
            // missing name and an unknown one both end up as end().
            auto found = name != nullptr ? kBehaviours.find(name) : kBehaviours.end();
            if (found == kBehaviours.end()) return Fail("unknown --behaviour");
            behaviour = found->second;
        } else {
            return Fail("unknown option " + option);
        }
    }
    // Applied after the loop, so --user and --password win over the file's values even when
    // --account comes later on the command line.
    if (user != nullptr) account.user = user;
    // The generated entries are added before the tagging, so that --tagged reaches them too. The
    // limits checked above, 10000000 here and 1000000 for friends, keep both casts within int32.
    account.AddGenerated(int32(generated));
    if (tagged) account.TagEntries();
    account.AddGeneratedFriends(int32(friends));
    if (password != nullptr) account.password = password;

    // The signals are taken by sigwait below, not by a handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Has to happen before any thread is started, since new threads inherit this mask. A thread
    // with SIGINT unblocked could receive it, and the default action would end the process without
    // the orderly stop at the end of main.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Comparing the two tests is true when exactly one of the files was given.
    if ((certificate != nullptr) != (key != nullptr))
        return Fail("--certificate and --key go together");
    if (certificate != nullptr && throwaway != nullptr)
        return Fail("--throwaway-tls replaces --certificate and --key");

    JournalTestServer server(account);
    server.SetDefaultBehaviour(behaviour);
    server.Service().SetPageLimit(size_t(pageLimit));
    std::string error;
    ThrowawayCertificates throwawayCertificates;
    // Declared outside the block below because certificate and key point into its strings, which
    // must outlive it.
    ThrowawayCertificates::Pair made;
    if (throwaway != nullptr) {
        if (throwawayCertificates.Make(throwaway, &error) != B_OK) return Fail(error);
        made = throwawayCertificates.Trusted();
        certificate = made.certificate.c_str();
        key = made.key.c_str();
    }
    // From here on a non-null certificate means HTTPS, whether the files were given or just made;
    // the line printed after the start relies on this too.
    if (certificate != nullptr && server.UseTls(certificate, key, true, &error) != B_OK)
        return Fail(error);
    if (status_t status = server.Start(uint16(port)); status != B_OK) {
        fprintf(stderr, "dayleaf-test-server: cannot listen on 127.0.0.1:%ld (%s)\n", port,
                strerror(errno));
        return 1;
    }
    // Prints the server's own port rather than the option's, since --port 0 leaves the choice to
    // the system.
    printf("dayleaf-test-server: listening on 127.0.0.1:%u (%s) as user \"%s\"\n", server.Port(),
           certificate != nullptr ? "HTTPS" : "HTTP", account.user.c_str());
    if (throwaway != nullptr)
        printf("dayleaf-test-server: clients trust it with SSL_CERT_FILE=%s\n",
               throwawayCertificates.AuthorityFile().c_str());
    // Output to a pipe or file is held in a buffer, so without this a script waiting for the port
    // would not see it while the server runs.
    fflush(stdout);

    std::thread logger;
    std::atomic<bool> quitting{false};
    if (verbose) {
        logger = std::thread([&] {
            size_t shown = 0;
            while (!quitting) {
                // Waits for one request beyond those printed. With 3 shown it waits for the
                // fourth; if 6 have come by then, the loop prints 4 to 6. The 200 ms limit lets
                // the thread notice quitting when no requests arrive.
                if (!server.WaitForRequests(shown + 1, std::chrono::milliseconds(200))) continue;
                std::vector<std::string> requests = server.Requests();
                for (; shown < requests.size(); shown++)
                    printf("--- request %zu (%zu bytes)\n%s\n", shown + 1, requests[shown].size(),
                           requests[shown].c_str());
                fflush(stdout);
            }
        });
    }
    int received = 0;
    sigwait(&signals, &received);
    // The order matters: the logger uses server and quitting by reference, so it is told to end
    // and joined before the server stops. Destroying a thread that is still joinable would
    // terminate the program.
    quitting = true;
    if (logger.joinable()) logger.join();
    server.Stop();
    return 0;
}
