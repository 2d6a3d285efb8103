// The users a test's squid asks for, in Basic authentication: their password file, made with the
// openssl program (passwd -apr1) in a folder of its own that squid can still read once it gave up
// root, and the configuration lines that make squid check them with its basic_ncsa_auth helper,
// for TestWebServer::Options::extraConfiguration. The folder goes with the object.
#pragma once

#include <string>
#include <vector>

class SquidUsers {
public:
    static constexpr char kHelper[] = "/usr/lib/squid/basic_ncsa_auth";

    struct User {
        std::string name;
        std::string password;
    };

    SquidUsers() = default;
    ~SquidUsers();
    SquidUsers(const SquidUsers&) = delete;
    SquidUsers& operator=(const SquidUsers&) = delete;

    // Writes the password file; empty, or why it could not.
    std::string Make(const std::vector<User>& users);
    // The lines that deny every request without one of the users' names and passwords.
    std::string Configuration() const;

private:
    std::string fDirectory;
};
