#include "BNetAddress.h"

#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <string.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "NetCancel.h"

namespace {

// A name in the ".invalid" domain (with or without the root dot) must get an immediate negative
// answer from resolver libraries, so it never produces a query on the network.
bool IsReservedInvalidName(const std::string& host) {
    std::string name = host;
    if (!name.empty() && name.back() == '.') name.pop_back();
    static constexpr char kSuffix[] = "invalid";
    constexpr size_t suffixLength = sizeof(kSuffix) - 1;
    if (name.size() < suffixLength) return false;
    if (strcasecmp(name.c_str() + name.size() - suffixLength, kSuffix) != 0) return false;
    return name.size() == suffixLength || name[name.size() - suffixLength - 1] == '.';
}

// One call of getaddrinfo and what it gave.
struct Lookup {
    int code = EAI_NONAME;
    // errno, when code is EAI_SYSTEM.
    int systemError = 0;
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list{nullptr, &freeaddrinfo};

    static Lookup Run(const std::string& host, const std::string& service, int flags) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV | flags;
        Lookup lookup;
        addrinfo* found = nullptr;
        lookup.code = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        if (lookup.code == EAI_SYSTEM) lookup.systemError = errno;
        lookup.list.reset(found);
        return lookup;
    }
};

// A lookup on a detached thread of its own. The thread and the caller share it, so a caller that
// leaves early takes nothing from under the thread, and whichever lets go last frees the result
// and the descriptor.
class PendingLookup {
public:
    // Null when no descriptor or thread can be had.
    static std::shared_ptr<PendingLookup> Start(const std::string& host,
                                                const std::string& service) {
        std::shared_ptr<PendingLookup> pending(new PendingLookup(host, service));
        if (pending->fDone < 0) return nullptr;
        try {
            std::thread([pending] { pending->_Run(); }).detach();
        } catch (const std::system_error&) {
            return nullptr;
        }
        return pending;
    }

    ~PendingLookup() {
        if (fDone >= 0) close(fDone);
    }
    PendingLookup(const PendingLookup&) = delete;
    PendingLookup& operator=(const PendingLookup&) = delete;

    // Readable (POLLIN) once the result is there.
    int Descriptor() const { return fDone; }
    // The result, once Descriptor is readable.
    Lookup Take() {
        std::lock_guard lock(fMutex);
        return std::move(fResult);
    }

private:
    PendingLookup(std::string host, std::string service)
        : fHost(std::move(host)),
          fService(std::move(service)),
          fDone(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

    // Runs on the lookup's thread.
    void _Run() {
        pthread_setname_np(pthread_self(), "host lookup");
        Lookup result = Lookup::Run(fHost, fService, 0);
        {
            std::lock_guard lock(fMutex);
            fResult = std::move(result);
        }
        uint64_t one = 1;
        ssize_t written = write(fDone, &one, sizeof(one));
        (void)written;
    }

    const std::string fHost;
    const std::string fService;
    const int fDone;
    std::mutex fMutex;
    Lookup fResult;
};

// Looks host up on a thread of its own and waits for it or for cancel, whichever comes first.
// Returns false when cancel fired first.
bool LookUpUnlessCanceled(const std::string& host, const std::string& service,
                          const NetCancel& cancel, Lookup* lookup) {
    std::shared_ptr<PendingLookup> pending = PendingLookup::Start(host, service);
    if (pending == nullptr) {
        // Without a thread the lookup can only be waited out.
        *lookup = Lookup::Run(host, service, 0);
        return !cancel.IsCanceled();
    }
    pollfd watched[] = {{pending->Descriptor(), POLLIN, 0}, {cancel.Descriptor(), POLLIN, 0}};
    while (!cancel.IsCanceled()) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            // The wait itself failed, and with it this lookup; the thread still ends on its own.
            lookup->code = EAI_SYSTEM;
            lookup->systemError = errno;
            lookup->list.reset();
            return true;
        }
        if (cancel.IsCanceled()) break;
        if ((watched[0].revents & POLLIN) != 0) {
            *lookup = pending->Take();
            return true;
        }
    }
    return false;
}

}  // namespace

BNetAddress::BNetAddress() = default;

BNetAddress::BNetAddress(const char* host, uint16 port) { SetTo(host, port); }

status_t BNetAddress::SetTo(const char* host, uint16 port) { return SetTo(host, port, nullptr); }

status_t BNetAddress::SetTo(const char* host, uint16 port, const NetCancel* cancel) {
    fEntries.clear();
    fHost = host != nullptr ? host : "";
    fPort = port;
    fError.clear();
    if (fHost.empty()) {
        fError = "no host name given";
        return fStatus = B_BAD_VALUE;
    }
    if (IsReservedInvalidName(fHost)) {
        fError = gai_strerror(EAI_NONAME);
        return fStatus = B_NAME_NOT_FOUND;
    }
    auto canceled = [this] {
        fError = strerrordesc_np(ECANCELED);
        return fStatus = B_CANCELED;
    };
    if (cancel != nullptr && cancel->IsCanceled()) return canceled();

    const std::string service = std::to_string(port);
    if (cancel == nullptr) {
        Lookup lookup = Lookup::Run(fHost, service, 0);
        return _Keep(lookup.code, lookup.systemError, lookup.list.get());
    }
    // A numeric address needs no resolver, and so no thread.
    Lookup lookup = Lookup::Run(fHost, service, AI_NUMERICHOST);
    if (lookup.code == EAI_NONAME && !LookUpUnlessCanceled(fHost, service, *cancel, &lookup))
        return canceled();
    return _Keep(lookup.code, lookup.systemError, lookup.list.get());
}

status_t BNetAddress::_Keep(int code, int systemError, const addrinfo* found) {
    if (code != 0 || found == nullptr) {
        const char* words = code == EAI_SYSTEM ? strerrordesc_np(systemError) : nullptr;
        fError = words != nullptr ? words : gai_strerror(code != 0 ? code : EAI_NONAME);
        return fStatus = B_NAME_NOT_FOUND;
    }
    for (const addrinfo* info = found; info != nullptr; info = info->ai_next) {
        if (info->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Entry entry{};
        memcpy(&entry.address, info->ai_addr, info->ai_addrlen);
        entry.length = info->ai_addrlen;
        entry.family = info->ai_family;
        fEntries.push_back(entry);
    }
    if (fEntries.empty()) {
        fError = gai_strerror(EAI_NONAME);
        return fStatus = B_NAME_NOT_FOUND;
    }
    return fStatus = B_OK;
}

status_t BNetAddress::InitCheck() const { return fStatus; }

status_t BNetAddress::GetAddr(char* host, size_t size, uint16* port) const {
    if (fStatus != B_OK) return fStatus;
    if (host != nullptr) {
        if (size <= fHost.size()) return B_BAD_VALUE;
        memcpy(host, fHost.c_str(), fHost.size() + 1);
    }
    if (port != nullptr) *port = fPort;
    return B_OK;
}
