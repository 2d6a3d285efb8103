#include "ExchangeAlerts.h"

#include <string_view>

#include "JournalProtocol.h"
#include "ReplyFraming.h"

namespace {

// The length of the well-formed UTF-8 sequence at the start of text, or 0 when it starts with a
// byte that begins none (a stray continuation byte, an over-long form, a surrogate, beyond
// U+10FFFF, or cut short).
size_t Utf8Length(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    uint32 value = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; i++) {
        const unsigned char next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        value = value << 6 | (next & 0x3F);
    }
    static constexpr uint32 kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    // C1 control characters are as unfit for an alert as C0 ones.
    if (value >= 0x80 && value <= 0x9F) return 0;
    return length;
}

// A peer's text fit for an alert: one line of valid UTF-8 without control characters (each
// replaced by "?", as is every byte that is not UTF-8), cut after kLongest bytes.
std::string Shown(std::string_view text) {
    constexpr size_t kLongest = 200;
    std::string shown;
    while (!text.empty()) {
        if (shown.size() >= kLongest) return shown + "...";
        const size_t length = Utf8Length(text);
        const unsigned char byte = static_cast<unsigned char>(text[0]);
        if (length == 0 || byte < 0x20 || byte == 0x7F)
            shown += '?';
        else
            shown.append(text.substr(0, length));
        text.remove_prefix(length == 0 ? 1 : length);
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
        // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
        // never end on a blank last line.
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

// Gives a fragment that continues kSecureConnectionFailed; Headline adds the full stop. The
// library's words are added where the case alone leaves the reason open.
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
    // Rounds to the nearest second: 1,400,000 microseconds give "1 second", 1,500,000 give "2
    // seconds".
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
        case Cause::kTooLarge:
            return "the answer was larger than the program takes";
        case Cause::kBadChunks:
            return "its chunked framing broke";
        case Cause::kBadCoding:
            return "its compressed body could not be decoded";
        case Cause::kNone:
            break;
    }
    return "";
}

// The status line's text after its code ("Bad Gateway" of "HTTP/1.1 502 Bad Gateway").
std::string_view StatusText(std::string_view statusLine) {
    const size_t code = statusLine.find(' ');
    if (code == std::string_view::npos) return statusLine;
    const size_t text = statusLine.find(' ', code + 1);
    return text == std::string_view::npos ? std::string_view() : statusLine.substr(text + 1);
}

// Through the proxy, an answer is the proxy's own when the proxy marks it so or when its status
// is one only a gateway gives about the server behind it. Inside a tunnel only the server
// speaks.
bool IsProxysAnswer(const ExchangeFailure& failure) {
    if (!failure.viaProxy || failure.secureExchange) return false;
    const int status = ReplyFraming::StatusCode(failure.statusLine);
    return !failure.proxyReason.empty() || status == 502 || status == 503 || status == 504;
}

std::string ServerAuthority(const ExchangeFailure& failure) {
    const bool v6 = failure.serverName.find(':') != std::string::npos;
    const std::string name = v6 ? "[" + failure.serverName + "]" : failure.serverName;
    return Shown(name) + ":" + std::to_string(failure.serverPort);
}

std::string ProxyHeadline(const ExchangeFailure& failure) {
    const int status = ReplyFraming::StatusCode(failure.statusLine);
    std::string reason(StatusText(failure.statusLine));
    if (!failure.proxyReason.empty()) reason = failure.proxyReason;
    std::string text = "Network Error : the proxy answered " + std::to_string(status);
    if (!reason.empty()) text += " \"" + Shown(reason) + "\"";
    return text + " for the journal server " + ServerAuthority(failure) + ".";
}

// Whether a plain exchange's answer shows that the server speaks only TLS there.
bool WantsSecure(const ExchangeFailure& failure) {
    if (failure.kind != ExchangeFailure::Kind::kStatus || failure.secureExchange) return false;
    const int status = ReplyFraming::StatusCode(failure.statusLine);
    return failure.saysHttps || (status == 400 && failure.serverPort == kDefaultSecurePort) ||
           failure.location.starts_with("https:");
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
        case ExchangeFailure::Kind::kClosedEarly:
            return kClosedBeforeAnswer;
        case ExchangeFailure::Kind::kMalformed:
            return kMalformedAnswer;
        case ExchangeFailure::Kind::kSecure:
            return kSecureConnectionFailed + SecureReason(failure) + ".";
        case ExchangeFailure::Kind::kTunnelRefused:
            return "Network Error : the proxy refused the secure tunnel to " +
                   ServerAuthority(failure) + ": \"" + Shown(failure.statusLine) + "\".";
        case ExchangeFailure::Kind::kStatus: {
            if (IsProxysAnswer(failure)) return ProxyHeadline(failure);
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
    if (kind == Kind::kNoAnswer || kind == Kind::kClosedEarly || kind == Kind::kIncomplete ||
        kind == Kind::kMalformed)
        return true;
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
    text += ".";
    if (WantsSecure(failure)) text += "\n" + std::string(kSecureHint);
    return text;
}

std::string UnusableReplyText(const char* reply) {
    const std::string_view text = reply != nullptr ? reply : "";
    std::string_view line = FirstLine(text);
    std::string body;
    if (ReplyFraming::Body(text, &body)) {
        if (std::string_view first = FirstLine(body); !first.empty()) line = first;
    }
    std::string shown = "The server's reply could not be understood.";
    if (!line.empty()) shown += "\nIt began: \"" + Shown(line) + "\"";
    return shown;
}
