// A name server of the test's own on 127.0.0.1 port 53, for tests of host-name lookups. Inside
// the network and mount namespaces that tests/support/private-resolver.sh gives a test program
// it is the resolver's only server and nothing else is reachable, so no query leaves the
// machine. It answers each name as the test sets it (a loopback address, "no such name", a
// server failure) or not at all: a lookup of a silent name waits as long as the resolver lets it
// (minutes), until the test gives the name an answer. Names it was told nothing of have no such
// name, so the resolver's search domains end at once.
#pragma once

#include <netinet/in.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestNameServer {
public:
    enum class Answer { kSilence, kLoopback, kNoSuchName, kServerFailure };

    TestNameServer();
    ~TestNameServer();
    TestNameServer(const TestNameServer&) = delete;
    TestNameServer& operator=(const TestNameServer&) = delete;

    // Empty while the server runs; else why it cannot, for the test's skip.
    const std::string& WhyNotRunning() const { return fWhyNot; }

    // From now on queries for name (as the resolver sends it, case aside) get answer; those
    // already waiting for one get it at once.
    void SetAnswer(const std::string& name, Answer answer);
    // How many queries for name have come.
    int Queries(const std::string& name) const;
    // Waits until at least count queries for name have come; false after a minute without.
    bool WaitForQueries(const std::string& name, int count = 1) const;

private:
    struct Query {
        std::string name;
        std::vector<unsigned char> message;
        sockaddr_in from;
    };

    void _Serve();
    // Sends query the answer its name has now, unless that is silence. Called with fMutex held.
    bool _Answer(const Query& query);

    std::string fWhyNot;
    int fSocket = -1;
    int fStop = -1;
    mutable std::mutex fMutex;
    mutable std::condition_variable fQueried;
    std::map<std::string, Answer> fAnswers;
    std::map<std::string, int> fCounts;
    std::vector<Query> fWaiting;
    std::thread fThread;
};
