// A raw listening socket on loopback, a bound on calls that must end by themselves, and a cancel
// fired while a wait is blocked: the peers and conditions the network layer's tests meet.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "NetCancel.h"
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

// Whether the thread is blocked in poll right now, as the kernel shows it.
inline bool InPoll(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    file >> number;
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
}

// Runs wait on a thread of its own and fires the cancel once that thread is blocked in poll, so
// that only the wake-up can end the wait; returns what the wait returned.
inline status_t CancelInsideTheWait(const std::shared_ptr<NetCancel>& cancel,
                                    const std::function<status_t()>& wait) {
    std::atomic<pid_t> thread{0};
    auto result = std::async(std::launch::async, [&] {
        thread = pid_t(syscall(SYS_gettid));
        return wait();
    });
    for (int i = 0; i < 60000 && !(thread != 0 && InPoll(thread)); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(InPoll(thread)) << "the wait never blocked";
    cancel->Cancel();
    EXPECT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    return result.get();
}
