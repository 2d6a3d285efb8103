#include "ExchangeAlerts.h"

namespace {

// A peer's text fit for an alert: one line, printable, at most kLongest bytes.
std::string Shown(const std::string& text) {
    constexpr size_t kLongest = 200;
    std::string shown;
    for (char c : text) {
        if (shown.size() == kLongest) return shown + "...";
        const unsigned char byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return shown;
}

// Appends the library's words in parentheses when there are any.
std::string WithDetail(std::string reason, const std::string& detail) {
    if (!detail.empty()) reason += " (" + Shown(detail) + ")";
    return reason;
}

std::string SecureReason(const ExchangeFailure& failure) {
    switch (failure.secure) {
        case SecureFailure::kUntrusted:
            return WithDetail("the server's certificate is not trusted", failure.detail);
        case SecureFailure::kExpired:
            return "the server's certificate has expired";
        case SecureFailure::kNotYetValid:
            return "the server's certificate is not valid yet";
        case SecureFailure::kWrongHost:
            return "the server's certificate is not for " + Shown(failure.serverName);
        case SecureFailure::kRefused:
            return WithDetail("the server's certificate was refused", failure.detail);
        case SecureFailure::kClosed:
            return "the server closed the connection during the handshake";
        case SecureFailure::kTimedOut:
            return "no answer to the handshake -- timed out";
        case SecureFailure::kUnavailable:
            return WithDetail("secure connections are not available", failure.detail);
        // A cancelled exchange is never told.
        case SecureFailure::kCanceled:
        case SecureFailure::kHandshake:
        case SecureFailure::kNone:
            break;
    }
    return WithDetail("the handshake failed", failure.detail);
}

}  // namespace

std::string AlertText(const ExchangeFailure& failure) {
    switch (failure.kind) {
        case ExchangeFailure::Kind::kCantOpen:
            return kCantOpenConnection;
        case ExchangeFailure::Kind::kCantConnect:
            return kCantConnect;
        case ExchangeFailure::Kind::kNoAnswer:
            return kNoAnswer;
        case ExchangeFailure::Kind::kSecure:
            return kSecureConnectionFailed + SecureReason(failure) + ".";
        case ExchangeFailure::Kind::kTunnelRefused:
            return "Network Error : the proxy refused the secure tunnel: \"" +
                   Shown(failure.statusLine) + "\".";
        case ExchangeFailure::Kind::kStatus: {
            std::string text =
                "Network Error : the server answered \"" + Shown(failure.statusLine) + "\"";
            if (!failure.location.empty()) text += ", which points to " + Shown(failure.location);
            return text + ".";
        }
    }
    return kNoAnswer;
}
