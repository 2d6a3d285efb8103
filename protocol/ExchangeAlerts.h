// Every text the user sees when an exchange fails, in one place: the alert's window name and
// button, the three texts of connecting and receiving, and the texts built from what went wrong
// on a secure connection, at a proxy's tunnel or in the server's answer.
#pragma once

#include <string>

#include "SecureStream.h"

constexpr char kNetworkAlertName[] = "neterror_alert";
constexpr char kNetworkAlertButton[] = "OK";
constexpr char kCantOpenConnection[] = "Network Error : Can't open Internet Connection.";
constexpr char kCantConnect[] = "Network Error : Can't connect to site.";
constexpr char kNoAnswer[] = "Network Error : no answer  -- connection timed out.";
// Followed by the reason.
constexpr char kSecureConnectionFailed[] = "Network Error : secure connection failed: ";

// What ended an exchange without a reply for its caller.
struct ExchangeFailure {
    enum class Kind {
        kCantOpen,       // no transport could be made
        kCantConnect,    // the server or the proxy could not be reached
        kNoAnswer,       // nothing (or a single byte) came back in time
        kSecure,         // the secure connection could not be made
        kTunnelRefused,  // the proxy did not open the tunnel
        kStatus,         // the server answered with a status other than success
    };
    explicit ExchangeFailure(Kind failed) : kind(failed) {}

    Kind kind;
    // kSecure: why, the TLS library's words and the server's name as configured.
    SecureFailure secure = SecureFailure::kNone;
    std::string detail;
    std::string serverName;
    // kTunnelRefused and kStatus: the status line as it came; kStatus: the "Location" too.
    std::string statusLine;
    std::string location;
};

// The alert text for failure. Text that came from a peer is shown with its control characters
// replaced and cut to a readable length.
std::string AlertText(const ExchangeFailure& failure);
