// A raw listening socket on loopback and a bound on calls that must end by themselves: the
// peers the network layer's tests talk to.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "SupportDefs.h"

// A listening socket on 127.0.0.1 at an ephemeral port.
class Listener {
public:
    explicit Listener(int backlog = 8) {
        fSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        EXPECT_EQ(bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(listen(fSocket, backlog), 0);
        getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length);
        fPort = ntohs(address.sin_port);
    }
    ~Listener() { close(fSocket); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    uint16 Port() const { return fPort; }
    int Accept() { return accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    int fSocket;
    uint16 fPort;
};

// Runs a call that must end by itself; the generous limit only turns a hang into a failure.
template <typename Call>
auto Bounded(Call call) {
    auto future = std::async(std::launch::async, call);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    return future.get();
}
