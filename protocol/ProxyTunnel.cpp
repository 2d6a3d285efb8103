#include "ProxyTunnel.h"

#include "ReplyFraming.h"

std::string ProxyTunnel::Authority(const std::string& host, uint16 port) {
    // Only an IPv6 address holds a colon here; "::1" with port 443 becomes "[::1]:443", keeping
    // the port separable.
    const bool bracketed = host.find(':') != std::string::npos;
    return (bracketed ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string ProxyTunnel::Request(const std::string& authority, const std::string& authorization) {
    return "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n" + authorization +
           "\r\n";
}

ProxyTunnel::Result ProxyTunnel::Open(BNetStream& proxy, const std::string& authority,
                                      const std::string& authorization, std::string* statusLine) {
    statusLine->clear();
    const std::string request = Request(authority, authorization);
    if (proxy.Send(request.data(), request.size()) != int32(request.size()))
        return Result::kNoAnswer;

    std::string answer;
    size_t end = std::string::npos;
    char chunk[1024];
    while (answer.size() < kMaxAnswer) {
        const int32 received = proxy.Receive(chunk, sizeof(chunk));
        if (received <= 0) break;
        answer.append(chunk, size_t(received));
        if ((end = answer.find("\r\n\r\n")) != std::string::npos) break;
    }
    const size_t lineEnd = answer.find_first_of("\r\n");
    if (lineEnd == std::string::npos) return Result::kNoAnswer;
    *statusLine = answer.substr(0, lineEnd);
    // The server speaks only after the client's first secure bytes, so anything after the
    // answer is not the server's and would corrupt the connection.
    const int status = ReplyFraming::StatusCode(*statusLine);
    const bool whole = end != std::string::npos && end + 4 == answer.size();
    return whole && status >= 200 && status < 300 ? Result::kOpen : Result::kRefused;
}
