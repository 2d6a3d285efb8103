// The program as a user runs it against a real web server, driven through the X server: it logs
// on and posts through Apache (prefork, KeepAlive on) over plain HTTP and over HTTPS, serving
// the tests' journal script, and then meets three failures whose alerts must say what happened:
// a plain request to the HTTPS port, a server that closes before answering, and squid's own
// answer for a journal server that does not listen. Each step's screen is saved as a PNG in
// the directory given. Runs inside drive-under-xvfb.sh. Exits 0 when every check held, 77
// when a server program is missing.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "FreePort.h"
#include "JournalTestServer.h"
#include "TestWebServers.h"
#include "ThrowawayCertificates.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

constexpr int kSkipped = 77;

struct Route {
    std::string host;
    bool secure = false;
    uint16 proxyPort = 0;  // 0: no proxy
};

// A settings file that sends the exchanges along route; the rest takes its defaults.
bool PointAt(const Route& route) {
    SettingsFile settings("Settings", "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
    settings.AddString("server_host", route.host);
    settings.AddBool("server_secure", route.secure);
    settings.AddBool("use_proxy", route.proxyPort != 0);
    settings.AddString("proxy_address", "127.0.0.1");
    settings.AddString("proxy_port", std::to_string(route.proxyPort));
    return settings.Save() == B_OK;
}

// Logs on and posts one entry along route; the script must have received both bodies.
void LogOnAndPost(const char* program, const Route& route, const TestWebServer& server,
                  const char* prefix) {
    gShotPrefix = prefix;
    Check(PointAt(route), "the settings point at the server");
    const size_t before = server.Bodies().size();
    const pid_t running = StartProgram(program);
    if (running < 0) return;
    const std::string writer = LogOn();
    ClickAt(writer, 300, 35);
    Type("Through a web server");
    ClickAt(writer, 150, 90);
    Type("Hello from the writer");
    ClickAt(writer, 318, 167);
    Check(WaitFor([&] { return server.Bodies().size() >= before + 2; }),
          std::string("the log-on and the post reached the script (") + prefix + ")");
    Shot("4-sent");
    const std::vector<std::string> bodies = server.Bodies();
    const std::string post = bodies.size() >= before + 2 ? bodies[before + 1] : "";
    Check(post.rfind("mode=postevent&event=Hello%20from%20the%20writer&subject=Through%20a%20web"
                     "%20server&",
                     0) == 0,
          "the post arrived byte for byte: " + post);
    Check(server.AccessLog().find(" 400 ") == std::string::npos, "the server logged no 400");
    QuitFrom(writer, running);
}

// Tries to log on along route, pictures the alert that comes up as name, and dismisses it.
void AlertOnLogOn(const char* program, const Route& route, const char* name) {
    gShotPrefix = name;
    Check(PointAt(route), "the settings point at the server");
    const pid_t running = StartProgram(program);
    if (running < 0) return;
    const std::string login = WaitForWindow("Quillbeam v1\\.61");
    const std::vector<std::string> before = VisibleWindows();
    SubmitLogOn();
    const std::string alert = WaitForNewWindow(before);
    Check(!alert.empty(), std::string("the alert appeared (") + name + ")");
    WindowShot(alert, "alert");
    Run("xdotool windowfocus --sync " + alert + " 2>/dev/null; xdotool key Return");
    Check(WaitFor([&] {
              return Run("xdotool search --onlyvisible --name '' | grep -x " + alert + " || true")
                  .empty();
          }),
          "Return dismissed the alert");
    QuitFrom(login, running);
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "web")) return 2;
    const char* program = argv[1];
    for (TestWebServer::Kind kind : {TestWebServer::Kind::kApache, TestWebServer::Kind::kSquid})
        if (std::string why = TestWebServer::WhyUnavailable(kind); !why.empty()) {
            fprintf(stderr, "SKIP: %s\n", why.c_str());
            return kSkipped;
        }
    ThrowawayCertificates certificates;
    std::string error;
    if (certificates.Make(std::string(getenv("HOME")) + "/certificates", &error) != B_OK) {
        fprintf(stderr, "FAIL: %s\n", error.c_str());
        return 1;
    }
    // The program trusts the throwaway authority, as the system's store is asked.
    setenv("SSL_CERT_FILE", certificates.AuthorityFile().c_str(), 1);

    TestWebServer plain, secure, squid;
    TestWebServer::Options tls;
    tls.certificate = certificates.Trusted().certificate;
    tls.key = certificates.Trusted().key;
    for (auto [server, kind, options] :
         {std::tuple{&plain, TestWebServer::Kind::kApache, TestWebServer::Options{}},
          std::tuple{&secure, TestWebServer::Kind::kApache, tls},
          std::tuple{&squid, TestWebServer::Kind::kSquid, TestWebServer::Options{}}}) {
        if (std::string why = server->Start(kind, options); !why.empty()) {
            fprintf(stderr, "FAIL: %s\n", why.c_str());
            return 1;
        }
    }

    LogOnAndPost(program, {plain.Host()}, plain, "web-apache");
    LogOnAndPost(program, {"localhost:" + std::to_string(secure.Port()), true}, secure,
                 "web-apache-tls");

    AlertOnLogOn(program, {secure.Host()}, "web-alert-https-hint");
    JournalTestServer closing;
    closing.SetDefaultBehaviour(JournalTestServer::Behaviour::kCloseWithoutAnswer);
    if (closing.Start() != B_OK) return 1;
    AlertOnLogOn(program, {"127.0.0.1:" + std::to_string(closing.Port())}, "web-alert-closed");
    AlertOnLogOn(program, {"127.0.0.1:" + std::to_string(FreePort()), false, squid.Port()},
                 "web-alert-proxy");
    return Finish();
}
