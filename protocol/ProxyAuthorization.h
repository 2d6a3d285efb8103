// The user name and password an HTTP proxy asks for, offered in its "Basic" scheme: the two
// joined by a colon, in base64. They go to the proxy only, in the header of a plain request or in
// the CONNECT of a secure one, never inside a tunnel to the server.
#pragma once

#include <string>
#include <string_view>

#include "ProtocolHost.h"

class ProxyAuthorization {
public:
    // "Proxy-Authorization: Basic ..." and its line end; empty when neither a user name nor a
    // password is set, so that a proxy without authentication gets no header.
    static std::string HeaderLine(const ProtocolHost::ProxyCredentials& credentials);
    static std::string Base64(std::string_view bytes);
};
