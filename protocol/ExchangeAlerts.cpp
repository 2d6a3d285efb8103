#include "ExchangeAlerts.h"

#include <string_view>

#include "ReplyFraming.h"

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

// The first line of text that is not blank, without its line end; empty when there is none.
std::string_view FirstLine(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (!line.empty()) return line;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return {};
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

std::string Seconds(bigtime_t timeout) {
    const bigtime_t seconds = (timeout + 500'000) / 1'000'000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Why the exchange failed where it did; empty when nothing more is known.
std::string CauseText(const ExchangeFailure& failure) {
    using Cause = ExchangeFailure::Cause;
    const bool incomplete = failure.kind == ExchangeFailure::Kind::kIncomplete;
    switch (failure.cause) {
        case Cause::kSystem:
            return Shown(failure.systemReason);
        case Cause::kTimedOut:
            return (incomplete ? "the rest did not come within " : "no answer within ") +
                   Seconds(failure.timeout);
        case Cause::kClosed:
            if (!incomplete) return "the connection was closed without an answer";
            if (failure.announced > 0)
                return "the connection closed after " + std::to_string(failure.received) +
                       " of the " + std::to_string(failure.announced) + " bytes announced";
            return "the connection closed before the answer's end";
        case Cause::kOneByte:
            return "a single byte came back";
        case Cause::kTooLarge:
            return "the answer was larger than the program takes";
        case Cause::kNone:
            break;
    }
    return "";
}

// What failed: the first line.
std::string Headline(const ExchangeFailure& failure) {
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
        case ExchangeFailure::Kind::kIncomplete:
            return kIncompleteAnswer;
        case ExchangeFailure::Kind::kProxyAuthentication:
            return failure.credentialsOffered ? kProxyRefusedCredentials : kProxyAsksForCredentials;
    }
    return kNoAnswer;
}

}  // namespace

bool ExchangeFailure::OutcomeUnknown() const {
    if (!requestSent) return false;
    if (kind == Kind::kNoAnswer || kind == Kind::kIncomplete) return true;
    const int status = ReplyFraming::StatusCode(statusLine);
    return status == 502 || status == 504;
}

std::string AlertText(const ExchangeFailure& failure) {
    std::string text = Headline(failure);
    if (failure.host.empty() && failure.cause == ExchangeFailure::Cause::kNone) return text;
    const std::string host = failure.host.empty() ? "\"\"" : Shown(failure.host);
    text += "\n" + host + ", port " + std::to_string(failure.port);
    const std::string cause = CauseText(failure);
    if (!cause.empty()) text += ": " + cause;
    return text + ".";
}

std::string UnusableReplyText(const char* reply) {
    const std::string_view text = reply != nullptr ? reply : "";
    std::string_view line = FirstLine(text);
    const size_t headerEnd = text.find("\n\r\n");
    std::string decoded;
    if (headerEnd != std::string_view::npos) {
        std::string_view body = text.substr(headerEnd + 3);
        ReplyFraming framing;
        framing.Feed(text.data(), text.size());
        if (framing.GetFraming() == ReplyFraming::Framing::kChunked) {
            decoded = framing.DecodedBody();
            body = decoded;
        }
        if (std::string_view first = FirstLine(body); !first.empty()) line = first;
    }
    std::string shown = "The server's reply could not be understood.";
    if (!line.empty()) shown += "\nIt began: \"" + Shown(std::string(line)) + "\"";
    return shown;
}
