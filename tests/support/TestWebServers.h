// Real web servers and proxies of the system for tests: Apache (prefork, mod_cgi, KeepAlive on,
// plain or TLS), nginx with fcgiwrap, lighttpd, squid and tinyproxy, each started in the
// foreground as the test's child on a free loopback port, with a configuration of its own in a
// directory of its own; no system service and no fixed port is involved. The web servers run
// journal-cgi.py at /cgi-bin/log.cgi, which answers as the journal test server does and logs
// each body. Start and Stop belong to one thread; the logs may be read from any.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "SupportDefs.h"

// A server program run in the foreground as a child of the test, its output in a file.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] with these arguments; false when it could not be started.
    bool Start(const std::vector<std::string>& argv, const std::string& outputFile);
    // Waits until the program accepts connections on 127.0.0.1 at port, or until it ended or
    // a minute passed; false then.
    bool WaitForPort(uint16 port);
    // Asks it to end (SIGTERM), then ends it (SIGKILL) when it has not within five seconds.
    void Stop();
    bool Running();

private:
    pid_t fPid = -1;
};

class TestWebServer {
public:
    enum class Kind { kApache, kNginx, kLighttpd, kSquid, kTinyproxy };
    struct Options {
        // Apache only: serve HTTPS with this certificate chain and key (PEM files).
        std::string certificate;
        std::string key;
        // Proxies only: the ports a CONNECT may reach (none: every CONNECT is denied), and
        // configuration lines put before the proxy's own access rules (squid) or after its
        // settings (tinyproxy), for authentication.
        std::vector<uint16> tunnelPorts;
        std::string extraConfiguration;
    };

    TestWebServer() = default;
    ~TestWebServer() { Stop(); }
    TestWebServer(const TestWebServer&) = delete;
    TestWebServer& operator=(const TestWebServer&) = delete;

    static const char* Name(Kind kind);
    // Why the server cannot run here (its program is missing); empty when it can.
    static std::string WhyUnavailable(Kind kind);
    // Writes the configuration and starts the server; empty, or why it did not start (with the
    // end of its own log).
    std::string Start(Kind kind, const Options& options = {});
    void Stop();

    uint16 Port() const { return fPort; }
    // "127.0.0.1:port", the server host setting that reaches it.
    std::string Host() const { return "127.0.0.1:" + std::to_string(fPort); }
    // The server's request log (Apache's and squid's lines end in "port" and the client's
    // port, which tells the connections apart), and its error log.
    std::string AccessLog() const;
    std::string ErrorLog() const;
    // Every request body the script received, in order (web servers only).
    std::vector<std::string> Bodies() const;

    static constexpr char kScriptPath[] = "/cgi-bin/log.cgi";

private:
    std::string _Configure(Kind kind, const Options& options, std::vector<std::string>* argv);

    std::string fDirectory;
    uint16 fPort = 0;
    Kind fKind = Kind::kApache;
    ChildProcess fServer;
    // nginx hands the script to fcgiwrap.
    ChildProcess fHelper;
};
