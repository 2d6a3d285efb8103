// Host-name lookups against a name server of the test's own (TestNameServer), the resolver's only
// one inside private-resolver.sh: a lookup waits exactly as long as the test leaves its name
// unanswered.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>

#include "BNetAddress.h"
#include "BNetEndpoint.h"
#include "NetCancel.h"
#include "TestNameServer.h"
#include "ThreadNames.h"

namespace {

using namespace std::chrono_literals;
using Answer = TestNameServer::Answer;

constexpr char kLookupThread[] = "host lookup";

class HostLookupTest : public testing::Test {
protected:
    void SetUp() override {
        if (!names.WhyNotRunning().empty()) GTEST_SKIP() << names.WhyNotRunning();
    }

    TestNameServer names;
};

std::string FirstAddress(const BNetAddress& address) {
    if (address.Entries().empty()) return "";
    char text[INET6_ADDRSTRLEN] = "";
    const sockaddr_storage& entry = address.Entries()[0].address;
    if (entry.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(entry).sin_addr, text,
                  sizeof(text));
    else
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(entry).sin6_addr, text,
                  sizeof(text));
    return text;
}

// The resolver would wait minutes for a name its server never answers; the cancel ends the
// caller's wait at once, while the lookup's thread waits on. Answered later, that thread ends and
// frees what it held, which the leak check at the program's end sees.
TEST_F(HostLookupTest, ACancelEndsALookupTheResolverNeverAnswers) {
    const char* const hanging = "hangs.quillbeam.test";
    names.SetAnswer(hanging, Answer::kSilence);
    auto cancel = std::make_shared<NetCancel>();
    BNetAddress address;
    auto lookup =
        std::async(std::launch::async, [&] { return address.SetTo(hanging, 80, cancel.get()); });
    ASSERT_TRUE(names.WaitForQueries(hanging));
    cancel->Cancel();
    // Well short of the resolver's first try (30 s), which it would repeat five times.
    if (lookup.wait_for(10s) != std::future_status::ready) {
        names.SetAnswer(hanging, Answer::kNoSuchName);
        FAIL() << "the cancel did not end the lookup";
    }
    EXPECT_EQ(lookup.get(), B_CANCELED);
    EXPECT_EQ(address.InitCheck(), B_CANCELED);
    EXPECT_STREQ(address.ErrorStr(), "Operation canceled");
    EXPECT_TRUE(address.Entries().empty());
    EXPECT_EQ(BNetEndpoint().Connect(address), B_CANCELED);
    EXPECT_EQ(CountThreadsNamed(kLookupThread), 1) << "the resolver was to wait on";

    // A fired cancel refuses later lookups, numeric ones too, before any reaches the resolver.
    const int asked = names.Queries(hanging);
    EXPECT_EQ(address.SetTo(hanging, 80, cancel.get()), B_CANCELED);
    EXPECT_EQ(address.SetTo("127.0.0.1", 80, cancel.get()), B_CANCELED);
    EXPECT_EQ(names.Queries(hanging), asked);

    names.SetAnswer(hanging, Answer::kNoSuchName);
    EXPECT_TRUE(WaitForNoThreadNamed(kLookupThread));
}

// With a cancel that has not fired, a lookup gives what it gives without one: the resolver's
// addresses, or its failure in its own words, which the exchange's alerts show.
TEST_F(HostLookupTest, ALookupThatMayBeCancelledGivesTheResolversAnswer) {
    names.SetAnswer("found.quillbeam.test", Answer::kLoopback);
    names.SetAnswer("failing.quillbeam.test", Answer::kServerFailure);
    const struct {
        const char* host;
        status_t status;
        const char* why;
        const char* first;
    } cases[] = {
        {"found.quillbeam.test", B_OK, "", "127.0.0.1"},
        {"FOUND.quillbeam.test.", B_OK, "", "127.0.0.1"},
        {"missing.quillbeam.test", B_NAME_NOT_FOUND, "Name or service not known", ""},
        {"failing.quillbeam.test", B_NAME_NOT_FOUND, "Temporary failure in name resolution", ""},
        {"localhost", B_OK, "", nullptr},
        {"127.0.0.1", B_OK, "", "127.0.0.1"},
        {"::1", B_OK, "", "::1"},
    };
    auto cancel = std::make_shared<NetCancel>();
    for (const auto& c : cases) {
        for (const NetCancel* watched : {static_cast<NetCancel*>(nullptr), cancel.get()}) {
            SCOPED_TRACE(std::string(c.host) + (watched != nullptr ? ", cancellable" : ""));
            BNetAddress address;
            EXPECT_EQ(address.SetTo(c.host, 443, watched), c.status);
            EXPECT_STREQ(address.ErrorStr(), c.why);
            EXPECT_EQ(address.Entries().empty(), c.status != B_OK);
            if (c.first != nullptr) {
                EXPECT_EQ(FirstAddress(address), c.first);
            }
            if (c.status == B_OK) {
                // The port sits at the same place in both families' addresses.
                const auto& first =
                    reinterpret_cast<const sockaddr_in&>(address.Entries()[0].address);
                EXPECT_EQ(ntohs(first.sin_port), 443);
            }
        }
    }
    EXPECT_TRUE(WaitForNoThreadNamed(kLookupThread));
}

}  // namespace
