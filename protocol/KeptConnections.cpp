/*
 * Keeps idle connections in one list under a lock, moving each out to its taker and back in, so a
 * connection in use is not in the list. Those to be closed are first moved to a local list and
 * closed once the lock is released. Nothing here clears the refusal once it is set.
 */
#include "KeptConnections.h"

#include <algorithm>
#include <utility>

namespace {

void CloseAll(std::vector<KeptConnections::Connection>* connections) {
    for (KeptConnections::Connection& connection : *connections) connection.stream->Close();
}

}  // namespace

KeptConnections::~KeptConnections() { Refuse(); }

KeptConnections::Connection KeptConnections::Take(const std::string& destination) {
    std::lock_guard lock(fLock);
    const auto found = std::find_if(fIdle.rbegin(), fIdle.rend(), [&](const Idle& idle) {
        return idle.destination == destination;
    });
    if (found == fIdle.rend()) return {};
    Connection connection = std::move(found->connection);
    // A reverse iterator's base lies one element further on: for a match at index 1, found.base()
    // is index 2 and the next one's base is index 1.
    fIdle.erase(std::next(found).base());
    return connection;
}

void KeptConnections::HandBack(const std::string& destination, Connection connection) {
    std::vector<Connection> closed;
    {
        std::lock_guard lock(fLock);
        // The caller must have counted the latest reply already.
        if (connection.replies > 1) fKeeps = true;
        if (fRefused || fIdle.size() >= kMaxIdle)
            closed.push_back(std::move(connection));
        else
            fIdle.push_back({destination, std::move(connection)});
    }
    // Closing may send a TLS alert; no other thread waits for that.
    CloseAll(&closed);
}

void KeptConnections::Dropped() {
    {
        std::lock_guard lock(fLock);
        if (fKeeps) return;
    }
    // Refuse locks fLock itself, so the block above must have released it.
    Refuse();
}

void KeptConnections::Refuse() {
    std::vector<Connection> closed;
    {
        std::lock_guard lock(fLock);
        fRefused = true;
        for (Idle& idle : fIdle) closed.push_back(std::move(idle.connection));
        fIdle.clear();
    }
    CloseAll(&closed);
}

bool KeptConnections::Refused() const {
    std::lock_guard lock(fLock);
    return fRefused;
}
