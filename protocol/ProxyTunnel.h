// Asks an HTTP proxy for a tunnel to a server ("CONNECT host:port HTTP/1.1") over a connection
// to the proxy, and reads the proxy's answer: once it is a success, the connection carries the
// server's bytes and a secure connection can start on it. Runs on the exchange's thread.
#pragma once

#include <string>

#include "BNetStream.h"
#include "SupportDefs.h"

class ProxyTunnel {
public:
    enum class Result {
        kOpen,      // the proxy answered with success; nothing follows its answer
        kRefused,   // the proxy answered with another status, or with bytes after its answer
        kNoAnswer,  // no status line came before the close, an error or the time-out
    };
    // The longest answer read; a proxy that sends more is taken as refusing.
    static constexpr size_t kMaxAnswer = 16 * 1024;

    // "host:port", with an IPv6 address in brackets.
    static std::string Authority(const std::string& host, uint16 port);
    // The request for a tunnel to authority, with the proxy's authorization line (empty for
    // none) after its "Host:".
    static std::string Request(const std::string& authority, const std::string& authorization);
    // Sends the request on proxy and reads the answer's header block. statusLine gets the
    // answer's first line (empty without one).
    static Result Open(BNetStream& proxy, const std::string& authority,
                       const std::string& authorization, std::string* statusLine);
};
