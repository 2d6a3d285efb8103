/*
 * Makes the password file squid's helper reads and the configuration lines that point to it.
 * Configuration names the folder Make creates, so it is meaningful only after Make returned an
 * empty string. The destructor removes the folder, so the object must outlive the squid using it.
 */
#include "SquidUsers.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// The password in the form basic_ncsa_auth reads, from the openssl program; empty on a failure.
std::string HashedPassword(const std::string& password) {
    // The password reaches openssl on its standard input, never on a command line.
    const std::string command = "printf '%s\\n' '" + password + "' | openssl passwd -apr1 -stdin";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    std::string hashed;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) hashed += buffer;
    const int status = pclose(pipe);
    while (!hashed.empty() && hashed.back() == '\n') hashed.pop_back();
    // A pipeline's status is that of its last command, so this tells whether openssl succeeded.
    return status == 0 ? hashed : "";
}

}  // namespace

SquidUsers::~SquidUsers() {
    if (fDirectory.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(fDirectory, ignored);
}

std::string SquidUsers::Make(const std::vector<User>& users) {
    if (access(kHelper, X_OK) != 0) return std::string(kHelper) + " is missing";
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qb-squid-users-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return "mkdtemp failed";
    fDirectory = pattern;
    // mkdtemp gives the folder mode 0700, which would keep out squid's own user.
    chmod(fDirectory.c_str(), 0755);
    std::ofstream file(fDirectory + "/passwords");
    for (const User& user : users) {
        const std::string hashed = HashedPassword(user.password);
        if (hashed.empty()) return "openssl passwd failed";
        file << user.name << ":" << hashed << "\n";
    }
    file.close();
    chmod((fDirectory + "/passwords").c_str(), 0644);
    // The stream's state covers opening, writing and the flush in close, so one check at the end
    // is enough.
    return file ? "" : "could not write the password file";
}

std::string SquidUsers::Configuration() const {
    return std::string("auth_param basic program ") + kHelper + " " + fDirectory +
           "/passwords\nauth_param basic realm Quillbeam tests\n"
           "acl known_users proxy_auth REQUIRED\nhttp_access deny !known_users\n";
}
