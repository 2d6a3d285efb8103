// Every text the user sees when an exchange fails, in one place: the alert's window name and
// button, the three texts of connecting and receiving, the incomplete answer, and the texts built
// from what went wrong on a secure connection, at a proxy's tunnel or in the server's answer.
// Each alert's first line says what failed; a second line names the host and port the exchange
// tried and why it failed there.
#pragma once

#include <string>

#include "SecureStream.h"
#include "SupportDefs.h"

constexpr char kNetworkAlertName[] = "neterror_alert";
constexpr char kNetworkAlertButton[] = "OK";
constexpr char kCantOpenConnection[] = "Network Error : Can't open Internet Connection.";
constexpr char kCantConnect[] = "Network Error : Can't connect to site.";
constexpr char kNoAnswer[] = "Network Error : no answer  -- connection timed out.";
constexpr char kClosedBeforeAnswer[] =
    "Network Error : the connection was closed before an answer came.";
constexpr char kIncompleteAnswer[] = "Network Error : the answer was incomplete.";
constexpr char kMalformedAnswer[] = "Network Error : the answer was malformed.";
// Added on a line of its own to an answer that shows the server expects TLS.
constexpr char kSecureHint[] =
    "The server expects a secure connection: turn on \"Use Secure Connection (HTTPS)\" on the "
    "Server tab of Settings.";
// Followed by the reason.
constexpr char kSecureConnectionFailed[] = "Network Error : secure connection failed: ";
// A proxy that wants a user name and password (407): none was offered, or those offered were not
// good enough for it.
constexpr char kProxyAsksForCredentials[] =
    "The proxy asks for a user name and password: enter them on the Network tab of Settings.";
constexpr char kProxyRefusedCredentials[] =
    "The proxy refused the user name and password: check them on the Network tab of Settings.";
// The last line of a post's alert when the server may have stored the entry all the same.
constexpr char kEntryMayHaveArrived[] = "The server may have received this entry.";

// What ended an exchange without a reply for its caller.
struct ExchangeFailure {
    enum class Kind {
        kCantOpen,             // no transport could be made
        kCantConnect,          // the server or the proxy could not be reached
        kNoAnswer,             // nothing came back in time
        kClosedEarly,          // the peer closed or reset the connection before any byte came
        kSecure,               // the secure connection could not be made
        kTunnelRefused,        // the proxy did not open the tunnel
        kStatus,               // the server answered with a status other than success
        kIncomplete,           // the answer ended before its own framing said it would
        kMalformed,            // the answer's chunked framing or its compression broke
        kProxyAuthentication,  // the proxy wants a user name and password (407)
    };
    // Why it failed where it did, for the second line.
    enum class Cause {
        kNone,
        kSystem,     // the system's words, in systemReason ("Connection refused")
        kTimedOut,   // nothing came within timeout
        kClosed,     // the peer closed the connection
        kTooLarge,   // the answer outgrew what the program takes
        kBadChunks,  // the chunked framing broke
        kBadCoding,  // the gzip or deflate body could not be decoded
    };
    explicit ExchangeFailure(Kind failed, Cause why = Cause::kNone) : kind(failed), cause(why) {}

    Kind kind;
    Cause cause;
    std::string systemReason;
    bigtime_t timeout = 0;
    // Where the exchange went (the proxy, or the server), as the settings name it.
    std::string host;
    uint16 port = 0;
    // kIncomplete of a body with an announced length: that length and the bytes of it that came.
    uint64 announced = 0;
    uint64 received = 0;
    // kSecure: why and the TLS library's words.
    SecureFailure secure = SecureFailure::kNone;
    std::string detail;
    // kTunnelRefused and kStatus: the status line as it came; kStatus: the "Location" too.
    std::string statusLine;
    std::string location;
    // kStatus: the proxy's own reason ("X-Squid-Error"), and whether the answer says "HTTPS".
    std::string proxyReason;
    bool saysHttps = false;
    // The exchange as configured: through the proxy or not, the journal server's name and
    // port, and whether it was to be secure.
    bool viaProxy = false;
    std::string serverName;
    uint16 serverPort = 0;
    bool secureExchange = false;
    // kProxyAuthentication: whether the request offered the proxy a user name and password.
    bool credentialsOffered = false;
    // The whole request went out before the exchange failed, so the server may have acted on it.
    bool requestSent = false;

    // Whether the server may have acted on the request although no whole answer says so: it was
    // sent whole, and then the connection closed or was reset, the answer was cut short or
    // broken, the time-out passed, or a gateway answered that the server behind it failed (502,
    // 504).
    bool OutcomeUnknown() const;
};

// The alert text for failure. Text that came from a peer is shown with its control characters
// replaced and cut to a readable length.
std::string AlertText(const ExchangeFailure& failure);

// The text for a reply that came whole but that the program cannot use (no "success" in it: a
// proxy's page, garbage behind a success status), with the first line of what came back: of
// its body when it has one, else of the whole reply.
std::string UnusableReplyText(const char* reply);
