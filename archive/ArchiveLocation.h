// Where a user's archive of one server lives: one file per user and server in the archives
// folder, named "user@host_port.archive" with both in lower case and every byte other than a
// letter, digit, ".", "-" or "_" (and a leading ".") written as %XX, so that no name the server
// or the user gives can leave the folder. The port is the default of the connection (80, or 443
// when secure) unless the host names one. Plain functions; any thread may use them.
#pragma once

#include <string>

class ArchiveLocation {
public:
    static std::string FileName(const std::string& user, const std::string& host, bool secure);
    // The user (in lower case) whose archive the file at path is, read back from its name; ""
    // for a name FileName did not make.
    static std::string User(const std::string& path);
};
