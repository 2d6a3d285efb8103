/*
 * Runs real web servers and proxies as child processes for tests. ChildProcess forks, executes,
 * polls and reaps one program; TestWebServer holds two of them, the server and, for nginx, a CGI
 * helper. Start makes a temporary directory, has _Configure write the configuration there and
 * build the command line, then launches the program and waits for its port. Failures come back as
 * text, with an empty string for success. Stop ends the processes before it deletes the directory,
 * so logs and bodies have to be read before Stop.
 */
#include "TestWebServers.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "FreePort.h"

namespace {

using namespace std::chrono_literals;

// Full paths, because access() and execv() take them as they stand and do not search PATH.
constexpr char kApache[] = "/usr/sbin/apache2";
constexpr char kApacheModules[] = "/usr/lib/apache2/modules/";
constexpr char kNginx[] = "/usr/sbin/nginx";
constexpr char kFcgiwrap[] = "/usr/sbin/fcgiwrap";
constexpr char kLighttpd[] = "/usr/sbin/lighttpd";
constexpr char kSquid[] = "/usr/sbin/squid";
constexpr char kTinyproxy[] = "/usr/bin/tinyproxy";
constexpr char kPython[] = "/usr/bin/python3";

// A file that does not exist yet reads as an empty string, so a log can be asked for before the
// server has written it.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Keeps the last 2000 bytes, where a failing server's final messages are: of 2500 bytes the first
// 500 go, even in mid-line.
std::string Tail(const std::string& text) {
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

// Servers started as root give up their privileges: to a user that then needs to reach the
// script and write its logs.
bool AsRoot() { return geteuid() == 0; }

}  // namespace

// True means only that the fork worked. A program that cannot be executed shows up later, as a
// child that ended with status 127, which WaitForPort notices through Running. The argument array
// is built before the fork because a child forked from a process with several threads should not
// allocate memory; its pointers borrow from argv, which outlives their use.
bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile) {
    Stop();
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    fPid = fork();
    if (fPid < 0) return false;
    if (fPid == 0) {
        // Appending keeps what an earlier program wrote to the same file. Output and errors share
        // one open file, so they stay in the order written.
        const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (output >= 0) {
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
        }
        // A server that reads its input gets end of file here instead of taking input from the
        // test's terminal.
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) dup2(nothing, STDIN_FILENO);
        // A process group of its own, so that its workers end with it.
        setpgid(0, 0);
        execv(arguments[0], arguments.data());
        // Reached only when execv failed. _exit skips the exit handlers and the buffered output
        // that the child copied from the test process.
        _exit(127);
    }
    return true;
}

// Also reaps the child when it has ended. fPid is then cleared, since the system may give the
// number to another process, which Stop must not signal.
bool ChildProcess::Running() {
    if (fPid <= 0) return false;
    if (waitpid(fPid, nullptr, WNOHANG) == fPid) {
        fPid = -1;
        return false;
    }
    return true;
}

bool ChildProcess::WaitForPort(uint16 port) {
    // Checked every 20 ms for up to a minute: some servers take seconds to start.
    for (int i = 0; i < 3000; i++) {
        if (AcceptsOnLoopback(port)) return true;
        // A server that gives up at once, say over its configuration, ends the wait here instead
        // of using up the whole minute.
        if (!Running()) return false;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

void ChildProcess::Stop() {
    // Without this check an fPid of -1 would turn the calls below into kill(1), which is the init
    // process, and kill(-1), which is every process the test may signal.
    if (fPid <= 0) return;
    kill(-fPid, SIGTERM);
    // The group exists only once the child has run setpgid. Until then the signal to the group
    // finds nobody, and this one reaches the child.
    kill(fPid, SIGTERM);
    // 250 rounds of 20 ms make the five seconds' grace.
    for (int i = 0; i < 250; i++) {
        if (waitpid(fPid, nullptr, WNOHANG) == fPid) {
            // Workers that outlive their parent go with their group.
            kill(-fPid, SIGKILL);
            fPid = -1;
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    kill(-fPid, SIGKILL);
    // Can block without a limit on rounds, as SIGKILL cannot be caught or ignored; it leaves no
    // zombie behind.
    waitpid(fPid, nullptr, 0);
    fPid = -1;
}

const char* TestWebServer::Name(Kind kind) {
    switch (kind) {
        case Kind::kApache:
            return "apache";
        case Kind::kNginx:
            return "nginx";
        case Kind::kLighttpd:
            return "lighttpd";
        case Kind::kSquid:
            return "squid";
        case Kind::kTinyproxy:
            return "tinyproxy";
    }
    return "?";
}

// Names the first missing program in list order. nginx cannot run CGI scripts itself and so needs
// fcgiwrap; the three web servers need Python for the script, the proxies do not run it.
std::string TestWebServer::WhyUnavailable(Kind kind) {
    std::vector<const char*> programs;
    switch (kind) {
        case Kind::kApache:
            programs = {kApache, kPython};
            break;
        case Kind::kNginx:
            programs = {kNginx, kFcgiwrap, kPython};
            break;
        case Kind::kLighttpd:
            programs = {kLighttpd, kPython};
            break;
        case Kind::kSquid:
            programs = {kSquid};
            break;
        case Kind::kTinyproxy:
            programs = {kTinyproxy};
            break;
    }
    for (const char* program : programs)
        if (access(program, X_OK) != 0)
            return std::string(program) + " is missing (scripts/install-deps.sh installs it)";
    return "";
}

// After a failure the directory, and for nginx perhaps the helper, stay until Stop, the next Start
// or the destructor.
std::string TestWebServer::Start(Kind kind, const Options& options) {
    Stop();
    if (std::string why = WhyUnavailable(kind); !why.empty()) return why;
    fKind = kind;
    // Outside the test's private directory, which a server that gave up root could not enter.
    std::string pattern = (std::filesystem::temp_directory_path() / "qb-web-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return "mkdtemp failed";
    // mkdtemp has replaced the X's in pattern in place, so the real name is known only now.
    fDirectory = pattern;
    // mkdtemp makes the directory with mode 0700, which would keep out a server running as another
    // user.
    chmod(fDirectory.c_str(), 0755);
    for (const char* sub : {"cgi-bin", "tmp", "logs"}) {
        std::filesystem::create_directories(fDirectory + "/" + sub);
        // Written by the script, or by a server that gave up root.
        chmod((fDirectory + "/" + sub).c_str(), 0777);
    }
    const std::string script = fDirectory + kScriptPath;
    std::filesystem::copy_file(QB_JOURNAL_CGI, script);
    chmod(script.c_str(), 0755);
    // Chosen before _Configure, which writes the number into the configuration.
    fPort = FreePort();

    std::vector<std::string> argv;
    std::string why = _Configure(kind, options, &argv);
    if (!why.empty()) return why;
    if (!fServer.Start(argv, fDirectory + "/output.log")) return "could not start " + argv[0];
    // Both logs go into the answer, since a server may fail before it has opened its own error
    // log.
    if (!fServer.WaitForPort(fPort))
        return argv[0] + " did not start:\n" + Tail(ReadFile(fDirectory + "/output.log")) +
               Tail(ErrorLog());
    return "";
}

// Each command line keeps its server in the foreground. One that went to the background would end
// the process ChildProcess watches, and WaitForPort would take it for dead. For nginx this also
// starts fcgiwrap, so it does more than write files.
std::string TestWebServer::_Configure(Kind kind, const Options& options,
                                      std::vector<std::string>* argv) {
    const std::string& d = fDirectory;
    const std::string port = std::to_string(fPort);
    std::ofstream config;
    switch (kind) {
        case Kind::kApache: {
            const bool tls = !options.certificate.empty();
            config.open(d + "/apache.conf");
            config << "ServerRoot \"" << d << "\"\nServerName localhost\n"
                   << "Listen 127.0.0.1:" << port << "\nPidFile " << d << "/apache.pid\n"
                   << "DefaultRuntimeDir " << d << "/tmp\nMutex file:" << d << "/tmp default\n";
            // "cgi" becomes "LoadModule cgi_module /usr/lib/apache2/modules/mod_cgi.so".
            for (const char* module : {"mpm_prefork", "authz_core", "alias", "cgi"})
                config << "LoadModule " << module << "_module " << kApacheModules << "mod_"
                       << module << ".so\n";
            // socache_shmcb provides the shared memory store that the SSLSessionCache line below
            // names.
            if (tls)
                for (const char* module : {"socache_shmcb", "ssl"})
                    config << "LoadModule " << module << "_module " << kApacheModules << "mod_"
                           << module << ".so\n";
            // Prefork with KeepAlive on, as Debian's mod_php set-ups run it.
            config << "StartServers 2\nMinSpareServers 1\nMaxSpareServers 4\n"
                   << "MaxRequestWorkers 8\nKeepAlive On\nKeepAliveTimeout 5\n"
                   << "MaxKeepAliveRequests 100\n";
            if (AsRoot()) config << "User nobody\nGroup nogroup\n";
            config << "ErrorLog " << d << "/logs/error.log\nLogLevel warn\n"
                   << "LogFormat \"%h \\\"%r\\\" %>s %b port %{remote}p\" journal\n"
                   << "CustomLog " << d << "/logs/access.log journal\n"
                   << "ScriptAlias /cgi-bin/ " << d << "/cgi-bin/\n"
                   << "<Directory " << d << "/cgi-bin>\n  Require all granted\n"
                   << "  Options +ExecCGI\n</Directory>\n";
            if (tls)
                config << "SSLEngine on\nSSLCertificateFile " << options.certificate << "\n"
                       << "SSLCertificateKeyFile " << options.key << "\n"
                       << "SSLSessionCache shmcb:" << d << "/tmp/ssl_cache(512000)\n";
            *argv = {kApache, "-d", d, "-f", d + "/apache.conf", "-DFOREGROUND"};
            break;
        }
        case Kind::kNginx: {
            const std::string socket = d + "/tmp/fcgiwrap.sock";
            if (!fHelper.Start({kFcgiwrap, "-s", "unix:" + socket}, d + "/fcgiwrap.log"))
                return "could not start fcgiwrap";
            // fcgiwrap listens on a socket file, not a port, so the file's appearance stands in
            // for WaitForPort, with the same limit of a minute.
            for (int i = 0; i < 3000 && !std::filesystem::exists(socket); i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!std::filesystem::exists(socket))
                return "fcgiwrap did not start:\n" + Tail(ReadFile(d + "/fcgiwrap.log"));
            config.open(d + "/nginx.conf");
            // One process, which stays the test's user: no master to give up root.
            config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                   << "pid " << d << "/nginx.pid;\nerror_log " << d << "/logs/error.log warn;\n"
                   << "events { worker_connections 64; }\nhttp {\n"
                   << "  access_log " << d << "/logs/access.log;\n";
            // nginx creates these directories as it starts, used or not, and its built-in places
            // may not be writable for the test's user.
            for (const char* temp : {"client_body", "fastcgi", "proxy", "uwsgi", "scgi"})
                config << "  " << temp << "_temp_path " << d << "/tmp/" << temp << ";\n";
            config << "  server {\n    listen 127.0.0.1:" << port << ";\n"
                   << "    server_name localhost;\n    location /cgi-bin/ {\n"
                   << "      fastcgi_pass unix:" << socket << ";\n"
                   << "      fastcgi_param SCRIPT_FILENAME " << d << "$fastcgi_script_name;\n";
            // FastCGI passes on only the variables named here. The script's path comes from the
            // line above: /cgi-bin/log.cgi is appended to the directory.
            for (const char* param :
                 {"QUERY_STRING $query_string", "REQUEST_METHOD $request_method",
                  "CONTENT_TYPE $content_type", "CONTENT_LENGTH $content_length",
                  "SCRIPT_NAME $fastcgi_script_name", "REQUEST_URI $request_uri",
                  "SERVER_PROTOCOL $server_protocol", "GATEWAY_INTERFACE CGI/1.1",
                  "REMOTE_ADDR $remote_addr", "SERVER_NAME $server_name",
                  "SERVER_PORT $server_port"})
                config << "      fastcgi_param " << param << ";\n";
            config << "    }\n  }\n}\n";
            *argv = {kNginx, "-p", d + "/", "-e", d + "/logs/error.log", "-c", d + "/nginx.conf"};
            break;
        }
        case Kind::kLighttpd:
            config.open(d + "/lighttpd.conf");
            // The empty interpreter for ".cgi" makes lighttpd execute the script itself, which
            // relies on the mode 0755 that Start gave it.
            config << "server.document-root = \"" << d << "\"\nserver.bind = \"127.0.0.1\"\n"
                   << "server.port = " << port << "\nserver.pid-file = \"" << d
                   << "/lighttpd.pid\"\nserver.errorlog = \"" << d << "/logs/error.log\"\n"
                   << "server.upload-dirs = (\"" << d << "/tmp\")\n"
                   << "server.modules = (\"mod_cgi\", \"mod_accesslog\")\n"
                   << "accesslog.filename = \"" << d << "/logs/access.log\"\n"
                   << "cgi.assign = (\".cgi\" => \"\")\n";
            if (AsRoot())
                config << "server.username = \"nobody\"\nserver.groupname = \"nogroup\"\n";
            *argv = {kLighttpd, "-D", "-f", d + "/lighttpd.conf"};
            break;
        case Kind::kSquid: {
            config.open(d + "/squid.conf");
            // By default squid waits many seconds for its clients when told to end; a
            // shutdown_lifetime of zero lets it finish within Stop's grace.
            config << "http_port 127.0.0.1:" << port << "\npid_filename " << d << "/tmp/squid.pid\n"
                   << "cache_log " << d << "/logs/error.log\n"
                   << "logformat journal %>a \"%rm %ru\" %>Hs %Ss port %>p\n"
                   << "access_log stdio:" << d << "/logs/access.log journal\n"
                   << "cache deny all\ncache_mem 8 MB\ncoredump_dir " << d << "/tmp\n"
                   << "shutdown_lifetime 0 seconds\nvisible_hostname quillbeam-test\n"
                   << "acl loopback_clients src 127.0.0.1/32\nacl CONNECT method CONNECT\n";
            if (AsRoot()) config << "cache_effective_user nobody\n";
            // squid takes the first http_access rule that matches, so the order counts: tunnel
            // denials, then the caller's lines, then the general permission. With port 443
            // allowed, a CONNECT to 8443 is denied here and one to 443 goes on to the later rules.
            if (options.tunnelPorts.empty()) {
                config << "http_access deny CONNECT\n";
            } else {
                config << "acl tunnel_ports port";
                for (uint16 allowed : options.tunnelPorts) config << " " << allowed;
                config << "\nhttp_access deny CONNECT !tunnel_ports\n";
            }
            config << options.extraConfiguration << "\nhttp_access allow loopback_clients\n"
                   << "http_access deny all\n";
            // A service name of its own: squids of one name share their memory segments.
            *argv = {kSquid, "-N", "-n", "qb" + port, "-f", d + "/squid.conf"};
            break;
        }
        case Kind::kTinyproxy:
            config.open(d + "/tinyproxy.conf");
            config << "Port " << port << "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\n"
                   << "MaxClients 8\nLogFile \"" << d << "/logs/access.log\"\nLogLevel Info\n"
                   << "DisableViaHeader Yes\n";
            // Without a ConnectPort line tinyproxy would tunnel to all ports, so an empty list is
            // written as port 1 alone.
            if (options.tunnelPorts.empty()) config << "ConnectPort 1\n";
            for (uint16 allowed : options.tunnelPorts) config << "ConnectPort " << allowed << "\n";
            config << options.extraConfiguration << "\n";
            *argv = {kTinyproxy, "-d", "-c", d + "/tinyproxy.conf"};
            break;
    }
    // A stream that failed to open or write stays failed, so one check serves all the cases. The
    // file is closed when config goes out of scope on return, before Start runs the server.
    if (!config) return "could not write the configuration";
    return "";
}

void TestWebServer::Stop() {
    // Both processes end before the directory goes, since they write into it.
    fServer.Stop();
    fHelper.Stop();
    if (fDirectory.empty()) return;
    // The form with an error code does not throw, which matters because the destructor calls Stop.
    std::error_code ignored;
    std::filesystem::remove_all(fDirectory, ignored);
    fDirectory.clear();
}

std::string TestWebServer::AccessLog() const { return ReadFile(fDirectory + "/logs/access.log"); }

std::string TestWebServer::ErrorLog() const { return ReadFile(fDirectory + "/logs/error.log"); }

// One body per line, so it relies on the script writing each without a line break inside. The file
// lies beside the script; where none was written, as with the proxies, the result is empty.
std::vector<std::string> TestWebServer::Bodies() const {
    std::vector<std::string> bodies;
    std::istringstream log(ReadFile(fDirectory + "/cgi-bin/bodies.log"));
    for (std::string line; std::getline(log, line);) bodies.push_back(line);
    return bodies;
}
