#include "LaunchRoster.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "BPath.h"
#include "FindDirectory.h"
#include "OS.h"

namespace {

// The signature as a file name: "application/x-ZVK.Quillbeam-Client" gives
// "application_x-ZVK.Quillbeam-Client".
std::string FileStem(const char* signature) {
    std::string stem = signature != nullptr ? signature : "";
    for (char& c : stem)
        if (c == '/' || c == '\0') c = '_';
    return stem;
}

// The application's settings folder, where its settings file lives; empty without one.
std::string ProfileFolder(const char* signature, bool create) {
    BPath folder;
    if (find_application_directory(B_USER_SETTINGS_DIRECTORY, signature, &folder, create) != B_OK)
        return {};
    return folder.Path();
}

// A socket's address. A path too long for one is reached through its folder, opened for the
// address's lifetime: "/proc/self/fd/N/<leaf>" names the same socket file and always fits.
class SocketAddress {
public:
    explicit SocketAddress(const std::string& path) {
        memset(&fAddress, 0, sizeof(fAddress));
        fAddress.sun_family = AF_UNIX;
        std::string shown = path;
        if (path.size() >= sizeof(fAddress.sun_path)) {
            const size_t slash = path.rfind('/');
            if (slash == std::string::npos) return;
            fFolder = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fFolder < 0) return;
            shown = "/proc/self/fd/" + std::to_string(fFolder) + path.substr(slash);
            if (shown.size() >= sizeof(fAddress.sun_path)) return;
        }
        memcpy(fAddress.sun_path, shown.c_str(), shown.size());
        fValid = true;
    }
    ~SocketAddress() {
        if (fFolder >= 0) close(fFolder);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool IsValid() const { return fValid; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&fAddress); }
    socklen_t Size() const { return sizeof(fAddress); }

private:
    sockaddr_un fAddress;
    int fFolder = -1;
    bool fValid = false;
};

constexpr int kRequestWaitMs = 1000;
constexpr int kConnectAttempts = 100;
constexpr bigtime_t kConnectRetryDelay = 20000;

}  // namespace

LaunchRoster::LaunchRoster(const char* signature)
    : fSignature(signature != nullptr ? signature : ""),
      fLockPath(LockPath(signature)),
      fSocketPath(SocketPath(signature)) {}

LaunchRoster::~LaunchRoster() {
    if (fListener.joinable()) {
        uint64_t one = 1;
        ssize_t written = write(fStopFd, &one, sizeof(one));
        (void)written;
        fListener.join();
    }
    if (fListenFd >= 0) {
        close(fListenFd);
        unlink(fSocketPath.c_str());
    }
    if (fStopFd >= 0) close(fStopFd);
    // Closing the descriptor releases the lock; the lock file itself stays, so that two
    // starters never lock two different files of the same name.
    if (fLockFd >= 0) close(fLockFd);
}

std::string LaunchRoster::LockPath(const char* signature) {
    std::string dir = ProfileFolder(signature, false);
    return dir.empty() ? dir : dir + "/" + FileStem(signature) + ".lock";
}

std::string LaunchRoster::SocketPath(const char* signature) {
    std::string dir = ProfileFolder(signature, false);
    return dir.empty() ? dir : dir + "/" + FileStem(signature) + ".sock";
}

status_t LaunchRoster::Register(std::function<void()> onActivate) {
    if (fLockFd >= 0) return B_NOT_ALLOWED;
    if (fLockPath.empty()) return B_UNSUPPORTED;
    // The first start of a profile makes its folder, owner-only, as the settings would.
    if (ProfileFolder(fSignature.c_str(), true).empty()) return B_UNSUPPORTED;
    SocketAddress address(fSocketPath);
    if (!address.IsValid()) return B_NAME_TOO_LONG;

    int lockFd = open(fLockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0) return status_from_errno(errno);
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(lockFd);
        if (error != EWOULDBLOCK) return status_from_errno(error);
        SendActivate(fSocketPath);
        return B_ALREADY_RUNNING;
    }
    fLockFd = lockFd;

    // Whoever held the lock before us is gone; its socket, if left, is stale.
    unlink(fSocketPath.c_str());
    int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return status_from_errno(errno);
    if (bind(listenFd, address.Get(), address.Size()) != 0 || listen(listenFd, 4) != 0) {
        int error = errno;
        close(listenFd);
        return status_from_errno(error);
    }
    fListenFd = listenFd;
    fStopFd = eventfd(0, EFD_CLOEXEC);
    if (fStopFd < 0) return status_from_errno(errno);
    fOnActivate = std::move(onActivate);
    fListener = std::thread([this] { _Listen(); });
    return B_OK;
}

status_t LaunchRoster::SendActivate(const std::string& socketPath) {
    SocketAddress address(socketPath);
    if (!address.IsValid()) return B_NAME_TOO_LONG;
    status_t status = B_ERROR;
    for (int attempt = 0; attempt < kConnectAttempts; attempt++) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return status_from_errno(errno);
        if (connect(fd, address.Get(), address.Size()) == 0) {
            size_t length = strlen(kActivateRequest);
            ssize_t sent = send(fd, kActivateRequest, length, MSG_NOSIGNAL);
            close(fd);
            return sent == ssize_t(length) ? B_OK : B_IO_ERROR;
        }
        int error = errno;
        close(fd);
        status = status_from_errno(error);
        // The instance may hold the lock but not listen yet: it is starting.
        if (error != ENOENT && error != ECONNREFUSED) break;
        snooze(kConnectRetryDelay);
    }
    return status;
}

// Runs in the roster's thread until the destructor signals the stop descriptor.
void LaunchRoster::_Listen() {
    for (;;) {
        pollfd fds[2] = {{fListenFd, POLLIN, 0}, {fStopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        int client = accept4(fListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // A request is one short word followed by the end of the stream; a peer that says
        // nothing, or too much, is dropped, and one that stalls is given up after a second.
        char request[2 * sizeof(kActivateRequest)] = {};
        size_t received = 0;
        bool ended = false;
        while (!ended && received < sizeof(request)) {
            pollfd in = {client, POLLIN, 0};
            if (poll(&in, 1, kRequestWaitMs) <= 0) break;
            ssize_t count = recv(client, request + received, sizeof(request) - received, 0);
            if (count < 0) break;
            ended = count == 0;
            received += size_t(count);
        }
        close(client);
        if (ended && received == strlen(kActivateRequest) &&
            memcmp(request, kActivateRequest, received) == 0 && fOnActivate)
            fOnActivate();
    }
}
