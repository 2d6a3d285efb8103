// A whole server address as a user pastes it ("https://host[:port]/path" or "http://..."),
// split into the three server settings. Pure; any thread may call it.
#pragma once

#include <string>

struct ServerAddress {
    std::string host;  // the host with its port, as written
    std::string path;  // the path with any query; empty when the address names none or only "/"
    bool secure = false;
};

// True when text, blanks around it ignored, is an http or https address (the scheme in either
// case) with a host. A user name and password before "@" and a fragment after "#" are dropped.
bool ParseServerAddress(const std::string& text, ServerAddress* address);
