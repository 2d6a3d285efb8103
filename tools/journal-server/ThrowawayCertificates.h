// A throwaway certificate authority and server certificates, made with the openssl program in a
// directory of the caller's: for tests, the benchmark and trying the client against the test
// server. Every server certificate shares one key; all but the untrusted one are signed by the
// authority, which the client is told to trust (SSL_CERT_FILE=AuthorityFile()).
#pragma once

#include <string>

#include "SupportDefs.h"

class ThrowawayCertificates {
public:
    struct Pair {
        std::string certificate;  // PEM file
        std::string key;          // PEM file
    };

    // Makes everything under directory, which is created. Returns B_OK, or B_ERROR with error
    // saying which step failed and what openssl wrote.
    status_t Make(const std::string& directory, std::string* error);

    std::string AuthorityFile() const { return fDirectory + "/authority.pem"; }
    // For "localhost" and 127.0.0.1, valid now.
    Pair Trusted() const { return {fDirectory + "/trusted.pem", Key()}; }
    // For the same names, whose time ended before it began.
    Pair Expired() const { return {fDirectory + "/expired.pem", Key()}; }
    // For "other.example" only.
    Pair WrongHost() const { return {fDirectory + "/wrong-host.pem", Key()}; }
    // For the right names, signed by an authority nobody trusts.
    Pair Untrusted() const { return {fDirectory + "/untrusted.pem", Key()}; }

private:
    std::string Key() const { return fDirectory + "/server.key"; }

    std::string fDirectory;
};
