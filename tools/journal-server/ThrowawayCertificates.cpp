/*
 * Makes keys and certificates by running the openssl program once for each row of a table,
 * stopping at the first row that fails. The rows depend on each other through files in one
 * directory: the two authorities and the server's signing request must exist before the rows that
 * sign with them. Each run overwrites one shared log, which is read back only to explain a
 * failure.
 */
#include "ThrowawayCertificates.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <vector>

extern char** environ;

namespace {

using Arguments = std::vector<std::string>;

// Keeps the order of the groups and of the words in them, since openssl takes an option's value
// from the word right after it.
Arguments Join(std::initializer_list<Arguments> parts) {
    Arguments joined;
    for (const Arguments& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A new P-256 key, kept unencrypted in keyFile.
Arguments NewKey(const std::string& keyFile) {
    return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", keyFile};
}

// Runs openssl with arguments, its output going to log; true when it succeeded.
bool RunOpenssl(const Arguments& arguments, const std::string& log) {
    // The pointers lead into program and arguments, so neither may change or go away before the
    // spawn. No shell is involved, so a path with spaces stays one argument without quoting.
    std::vector<char*> argv;
    std::string program = "openssl";
    argv.push_back(program.data());
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is opened on the log first and then copied to 2; the other way round, error
    // text would go to this program's own output. Truncating leaves only the latest run's text in
    // the log.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    const int started = posix_spawnp(&child, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    // A signal can cut the wait short, so it is repeated on EINTR; otherwise the child would stay
    // unreaped.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened gives an empty string.
std::string Contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

status_t ThrowawayCertificates::Make(const std::string& directory, std::string* error) {
    fDirectory = directory;
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
    const std::string d = directory + "/";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // openssl reads it.
    std::ofstream(d + "names.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                                   << "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    std::ofstream(d + "other-names.ext") << "subjectAltName=DNS:other.example\n"
                                         << "basicConstraints=CA:FALSE\n"
                                         << "extendedKeyUsage=serverAuth\n";
    auto authority = [&](const std::string& name, const std::string& subject) {
        return Join({{"req", "-x509"},
                     NewKey(d + name + ".key"),
                     {"-out", d + name + ".pem", "-days", "30", "-subj", subject},
                     {"-addext", "basicConstraints=critical,CA:TRUE"},
                     {"-addext", "keyUsage=critical,keyCertSign,cRLSign"}});
    };
    // Signs the server key's request; days -1 makes a certificate whose time is already over.
    auto sign = [&](const std::string& out, const std::string& by, const std::string& days,
                    const std::string& names) {
        return Join({{"x509", "-req", "-in", d + "server.csr", "-out", d + out},
                     {"-CA", d + by + ".pem", "-CAkey", d + by + ".key"},
                     {"-days", days, "-extfile", d + names}});
    };
    // Building a row runs nothing; the commands start in the loop below, in this order. The
    // expired row, for example, reads server.csr, authority.pem and authority.key, which the first
    // and third rows write.
    const std::pair<const char*, Arguments> steps[] = {
        {"the authority", authority("authority", "/CN=Quillbeam Test Authority")},
        {"the untrusted authority", authority("stranger", "/CN=Untrusted Test Authority")},
        {"the server key", Join({{"req"},
                                 NewKey(d + "server.key"),
                                 {"-out", d + "server.csr", "-subj", "/CN=localhost"}})},
        {"the trusted certificate", sign("trusted.pem", "authority", "30", "names.ext")},
        {"the expired certificate", sign("expired.pem", "authority", "-1", "names.ext")},
        {"the wrong-host certificate",
         sign("wrong-host.pem", "authority", "30", "other-names.ext")},
        {"the untrusted certificate", sign("untrusted.pem", "stranger", "30", "names.ext")},
    };
    const std::string log = d + "openssl.log";
    for (const auto& [what, arguments] : steps) {
        if (RunOpenssl(arguments, log)) continue;
        if (error != nullptr)
            *error = std::string("openssl could not make ") + what + ": " + Contents(log);
        return B_ERROR;
    }
    return B_OK;
}
