#include "JournalExchange.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "BNetAddress.h"
#include "BNetStream.h"
#include "JournalProtocol.h"
#include "KeptConnections.h"
#include "ProxyAuthorization.h"
#include "ProxyTunnel.h"
#include "ReplyFraming.h"
#include "SecureStream.h"
#include "StringCoding.h"

namespace {

// The range covers tab, line feed, vertical tab, form feed and carriage return, independent of the
// locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a proxy's answer is about who may use it: 407, and 401 to credentials offered to it
// (tinyproxy answers wrong ones so). The journal protocol carries its password in the body and
// never asks for HTTP authentication, so such a 401 is not the server's.
bool IsProxyAuthentication(const ExchangeFailure& failure, bool credentialsOffered) {
    const int status = ReplyFraming::StatusCode(failure.statusLine);
    return status == 407 || (status == 401 && credentialsOffered);
}

// Web servers answer a plain request on a TLS port with a page that says which scheme to use.
bool SaysHttps(std::string_view text) { return text.find("HTTPS") != std::string_view::npos; }

}  // namespace

JournalExchange::JournalExchange(ProtocolHost* host) : fHost(host) {}

// Reads the number at the start of text as whole seconds and returns microseconds; what follows
// the number is ignored. "2.9s" gives 2,000,000, "-3" gives -3,000,000, "abc" gives 0.
bigtime_t JournalExchange::ParseTimeout(const char* text) {
    if (text == nullptr) return 0;
    while (IsSpace(*text)) text++;
    const char* start = text;
    // from_chars accepts a minus but no plus, so start moves past a plus and stays on a minus.
    if (*text == '+')
        start = ++text;
    else if (*text == '-')
        text++;
    // Only a decimal number counts: no "inf", "nan" or hexadecimal forms.
    if (!IsDigit(*text) && !(*text == '.' && IsDigit(text[1]))) return 0;
    double seconds = 0;
    const char* end = start + strlen(start);
    auto [rest, error] = std::from_chars(start, end, seconds, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Either far too large or closer to zero than a double holds.
        const char* exponent = std::strpbrk(start, "eE");
        // from_chars reports both extremes with the same error and leaves seconds unset, so the
        // exponent's sign decides: "1e-999" becomes 0, "1e999" becomes infinite and is cut to the
        // limit below. Comparing with rest makes sure the "e" belongs to the number and not to
        // text after it.
        bool tiny = exponent != nullptr && exponent < rest && exponent[1] == '-';
        seconds = tiny ? 0 : (*start == '-' ? -HUGE_VAL : HUGE_VAL);
    } else if (error != std::errc()) {
        return 0;
    }
    // The largest count of seconds whose product with 1,000,000 still fits 64 bits. Limiting must
    // come before the cast, since converting an out-of-range double to an integer is undefined.
    constexpr double kLargest = double(INT64_MAX / 1'000'000 - 1);
    seconds = std::trunc(seconds);
    if (seconds > kLargest) seconds = kLargest;
    if (seconds < -kLargest) seconds = -kLargest;
    return bigtime_t(seconds) * 1'000'000;
}

// Never rejects a number: digits are read up to the first other character and the result wraps.
// "80abc" gives 80, "65616" gives 80 (65536 + 80), "-1" gives 65535, and text without digits gives
// 0.
uint16 JournalExchange::ParsePort(const char* text) {
    if (text == nullptr) return 0;
    while (IsSpace(*text)) text++;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Arithmetic modulo 65536 keeps exactly the low 16 bits of any long number.
    uint32 value = 0;
    for (; IsDigit(*text); text++) value = (value * 10 + uint32(*text - '0')) & 0xFFFF;
    // The mask brings 0x10000 back to 0 for a negative zero.
    return uint16(negative ? (0x10000 - value) & 0xFFFF : value);
}

// The outputs first get the whole text and the default port, so each early return leaves malformed
// input unsplit. "journal:8080" gives "journal" and 8080, "[::1]:81" gives "::1" and 81,
// "journal:" gives "journal" and the default, and "journal:99999" stays whole with the default.
void JournalExchange::SplitHostPort(const std::string& text, std::string* host, uint16* port,
                                    uint16 defaultPort) {
    *host = text;
    *port = defaultPort;
    std::string name = text;
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string::npos) return;
        name = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            // Anything but a colon after the bracket makes the text malformed.
            if (text[close + 1] != ':') return;
            portText = text.substr(close + 2);
        }
    } else {
        size_t colon = text.find(':');
        // More than one colon without brackets is a bare IPv6 address.
        if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
            name = text.substr(0, colon);
            portText = text.substr(colon + 1);
        }
    }
    if (!portText.empty()) {
        // Five digits keep value at 99999 or less, so it cannot overflow; longer texts are refused
        // even when leading zeros make the number small.
        if (portText.size() > 5) return;
        uint32 value = 0;
        for (char c : portText) {
            if (!IsDigit(c)) return;
            value = value * 10 + uint32(c - '0');
        }
        if (value == 0 || value > 0xFFFF) return;
        *port = uint16(value);
    }
    *host = name;
}

// Makes a path fit for the request line, where a space or line break would end the target early.
// "a b" becomes "/a%20b", and an empty path becomes "/". A "%" passes unchanged, so a path already
// escaped is not escaped twice.
std::string JournalExchange::RequestTarget(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string target = path.empty() || path.front() != '/' ? "/" : "";
    for (char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F) {
            target += c;
        } else {
            target += '%';
            // High half first, then low: byte 0xE9 becomes "%E9".
            target += kHex[byte >> 4];
            target += kHex[byte & 0xF];
        }
    }
    return target;
}

std::string JournalExchange::Authority(const std::string& host) {
    const size_t colon = host.find(':');
    const bool bareAddress = !host.empty() && host.front() != '[' && colon != std::string::npos &&
                             host.find(':', colon + 1) != std::string::npos;
    return bareAddress ? "[" + host + "]" : host;
}

std::string JournalExchange::_Format(CommandBlockManager* block, bool throughProxy,
                                     const ProtocolHost::Server& server,
                                     const std::string& proxyAuthorization, bool keepAlive) {
    const ProtocolHost::Credentials credentials = fHost->GetCredentials();
    block->SetValue("user", credentials.user.c_str(), true);
    block->SetValue("password", credentials.password.c_str(), true);
    block->SetValue("clientversion", kClientVersion, true);
    std::unique_ptr<char[]> body(block->GetCommandBlock());
    const size_t bodyLength = strlen(body.get());

    const std::string target = RequestTarget(server.path);
    const std::string authority = Authority(server.host);
    std::string request;
    if (throughProxy)
        request = "POST http://" + authority + target + " HTTP/1.1\r\n";
    else
        request = "POST " + target + " HTTP/1.1\r\n";
    request += "Host: " + authority + "\r\n";
    request += "Content-length: " + std::to_string(long(bodyLength)) + "\r\n";
    request += "Content-type: application/x-www-form-urlencoded\r\n";
    request += std::string("User-Agent: ") + kUserAgent + "\r\n";
    // Only exchanges given kept connections ask to keep theirs; any other has a connection of
    // its own, which the server closes after the reply instead of waiting for a next request.
    request += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    if (throughProxy) request += proxyAuthorization;
    request += "\r\n";
    request.append(body.get(), bodyLength);
    return request;
}

std::string JournalExchange::_ProxyAuthorization(bool useProxy) {
    return useProxy ? ProxyAuthorization::HeaderLine(fHost->GetProxyCredentials()) : "";
}

char* JournalExchange::FormatCommand(CommandBlockManager* block) {
    const bool useProxy = fHost->UseProxy();
    const ProtocolHost::Server server = fHost->GetServer();
    std::string request =
        _Format(block, useProxy && !server.secure, server, _ProxyAuthorization(useProxy), false);
    return CopyText(request.data(), request.size());
}

std::optional<ExchangeFailure> JournalExchange::_Receive(BNetStream& stream, bigtime_t timeout,
                                                         std::string* reply, bool* leftOpen) {
    using Kind = ExchangeFailure::Kind;
    using Cause = ExchangeFailure::Cause;
    ReplyFraming framing;
    int32 received = 0;
    // Any byte starts the answer, however it is split: reading goes on until the framing says
    // the reply is whole or broken, the peer closes, or nothing more comes within the time-out.
    // The bytes go straight into the reply, which grows by doubling.
    while (reply->size() < kMaxReplySize && !framing.IsComplete() && !framing.IsBroken()) {
        const size_t had = reply->size();
        reply->resize(had + kReceiveSize);
        received = stream.Receive(reply->data() + had, kReceiveSize);
        reply->resize(had + size_t(std::max<int32>(received, 0)));
        if (received <= 0) break;
        framing.Feed(reply->data() + had, size_t(received));
    }
    const bool answered = !reply->empty();
    *leftOpen = framing.LeavesConnectionOpen() && framing.Status() < 300;

    Cause cause = Cause::kClosed;
    if (reply->size() >= kMaxReplySize)
        cause = Cause::kTooLarge;
    else if (stream.Error() == ETIMEDOUT)
        cause = Cause::kTimedOut;
    else if (stream.Error() != 0)
        cause = Cause::kSystem;
    std::optional<ExchangeFailure> failure;
    if (answered && framing.Status() >= 300) {
        // A redirect or an error page would otherwise be paired as a reply and end in silence.
        // Its status says more than whether its body came whole.
        failure.emplace(Kind::kStatus);
        failure->statusLine = framing.StatusLine();
        failure->location = framing.Location();
        failure->proxyReason = framing.ProxyError();
        failure->saysHttps = SaysHttps(framing.StatusLine()) || SaysHttps(*reply);
        return failure;
    }
    if (!answered)
        // Only silence is a time-out; a close or a reset is the peer's doing.
        failure.emplace(cause == Cause::kTimedOut ? Kind::kNoAnswer : Kind::kClosedEarly, cause);
    else if (framing.IsBroken())
        failure.emplace(Kind::kMalformed, Cause::kBadChunks);
    else if (framing.AwaitsMore())
        failure.emplace(Kind::kIncomplete, cause);
    else if (!framing.IsCompressed())
        return std::nullopt;
    else if (std::string decoded; ReplyFraming::Decompressed(*reply, &decoded)) {
        // Callers read the reply as a text; compressed bytes would end it at their first zero.
        *reply = std::move(decoded);
        return std::nullopt;
    } else
        failure.emplace(Kind::kMalformed, Cause::kBadCoding);
    failure->systemReason = stream.ErrorStr();
    failure->timeout = timeout;
    if (framing.GetFraming() == ReplyFraming::Framing::kLength) {
        failure->announced = framing.AnnouncedLength();
        failure->received = framing.BodyReceived();
    }
    return failure;
}

JournalExchange::Route::Route(ProtocolHost* host)
    : useProxy(host->UseProxy()),
      server(host->GetServer()),
      fields(host->GetNetworkFields()),
      proxyAuthorization(useProxy ? ProxyAuthorization::HeaderLine(host->GetProxyCredentials())
                                  : ""),
      cancel(host->ExchangeCancel()) {
    SplitHostPort(server.host, &name, &port,
                  server.secure ? kDefaultSecurePort : kDefaultServerPort);
    tried = useProxy ? fields.address : name;
    triedPort = useProxy ? ParsePort(fields.port.c_str()) : port;
}

std::string JournalExchange::Route::Destination() const {
    std::string destination = server.secure ? "https " : "http ";
    destination += name + " " + std::to_string(port);
    if (useProxy) destination += " via " + tried + " " + std::to_string(triedPort);
    return destination;
}

ExchangeFailure JournalExchange::Route::Failed(ExchangeFailure failure, const char* reason) const {
    using Kind = ExchangeFailure::Kind;
    failure.host = tried;
    failure.port = triedPort;
    failure.viaProxy = useProxy;
    failure.serverName = name;
    failure.serverPort = port;
    failure.secureExchange = server.secure;
    if (reason != nullptr && reason[0] != '\0') {
        failure.cause = ExchangeFailure::Cause::kSystem;
        failure.systemReason = reason;
    }
    if (useProxy && IsProxyAuthentication(failure, !proxyAuthorization.empty())) {
        failure.kind = Kind::kProxyAuthentication;
        failure.credentialsOffered = !proxyAuthorization.empty();
    }
    return failure;
}

std::optional<ExchangeFailure> JournalExchange::_Connect(const Route& route,
                                                         std::unique_ptr<BNetStream>* stream) {
    using Kind = ExchangeFailure::Kind;
    using Cause = ExchangeFailure::Cause;
    // The lookup, like every wait below, ends when the exchange is cancelled.
    BNetAddress address;
    address.SetTo(route.tried.c_str(), route.triedPort, route.cancel.get());

    // Every way out below closes and releases the connection before the caller alerts.
    std::unique_ptr<BNetEndpoint> endpoint = fHost->CreateEndpoint();
    if (endpoint == nullptr) return route.Failed(ExchangeFailure{Kind::kCantOpen});
    if (endpoint->InitCheck() != B_OK)
        return route.Failed(ExchangeFailure{Kind::kCantOpen}, endpoint->ErrorStr());
    endpoint->SetCancel(route.cancel);
    endpoint->SetTimeout(ParseTimeout(route.fields.wait.c_str()));
    const bigtime_t timeout = endpoint->Timeout();
    if (address.InitCheck() != B_OK)
        return route.Failed(ExchangeFailure{Kind::kCantConnect}, address.ErrorStr());
    if (endpoint->Connect(address) != B_OK) {
        if (endpoint->Error() != ETIMEDOUT)
            return route.Failed(ExchangeFailure{Kind::kCantConnect}, endpoint->ErrorStr());
        ExchangeFailure failure{Kind::kCantConnect, Cause::kTimedOut};
        failure.timeout = timeout;
        return route.Failed(failure);
    }
    if (!route.server.secure) {
        *stream = std::move(endpoint);
        return std::nullopt;
    }
    if (route.useProxy) {
        ExchangeFailure refused{Kind::kTunnelRefused};
        switch (ProxyTunnel::Open(*endpoint, ProxyTunnel::Authority(route.name, route.port),
                                  route.proxyAuthorization, &refused.statusLine)) {
            case ProxyTunnel::Result::kOpen:
                break;
            case ProxyTunnel::Result::kRefused:
                return route.Failed(refused);
            case ProxyTunnel::Result::kNoAnswer:
                return route.Failed(ExchangeFailure{Kind::kNoAnswer});
        }
    }
    auto secure = std::make_unique<SecureStream>(fHost->SecureConnections(), std::move(endpoint));
    if (secure->Handshake(route.name.c_str(), route.port) != B_OK) {
        ExchangeFailure failure{Kind::kSecure};
        failure.secure = secure->GetFailure();
        failure.detail = secure->FailureDetail();
        return route.Failed(failure);
    }
    *stream = std::move(secure);
    return std::nullopt;
}

std::optional<ExchangeFailure> JournalExchange::_Run(const Route& route, const std::string& request,
                                                     KeptConnections* kept, std::string* reply) {
    using Kind = ExchangeFailure::Kind;
    // A kept connection is tried first; one that the server closed before answering carries the
    // request again on a new connection, which a sync's requests (listings and fetches, which
    // change nothing) allow.
    KeptConnections::Connection connection;
    if (kept != nullptr) connection = kept->Take(route.Destination());
    const bool reused = connection.stream != nullptr;
    // As the endpoint bounds its waits: never less than its shortest time-out.
    bigtime_t timeout = ParseTimeout(route.fields.wait.c_str());
    if (timeout <= 0) timeout = BNetEndpoint::kMinimalTimeout;
    std::optional<ExchangeFailure> failure;
    if (reused)
        connection.stream->SetTimeout(timeout);
    else if ((failure = _Connect(route, &connection.stream)))
        return failure;

    // Exactly the request: a byte after the body would be the start of a next request to the
    // server. A failed send ends as no answer; whether the whole request went out tells whether
    // the server may have acted on it.
    const bool sent =
        connection.stream->Send(request.data(), request.size()) == int32(request.size());
    bool leftOpen = false;
    failure = _Receive(*connection.stream, timeout, reply, &leftOpen);
    if (kept != nullptr && !failure) {
        if (leftOpen) {
            connection.replies++;
            kept->HandBack(route.Destination(), std::move(connection));
            return std::nullopt;
        }
        kept->Refuse();
    }
    connection.stream->Close();
    if (!failure) return std::nullopt;
    if (reused && reply->empty() && failure->kind == Kind::kClosedEarly) {
        kept->Dropped();
        return _Run(route, request, kept, reply);
    }
    failure->requestSent = sent;
    return route.Failed(*failure);
}

char* JournalExchange::SendCommand(CommandBlockManager* block,
                                   std::optional<ExchangeFailure>* failed, KeptConnections* kept) {
    return _Send(block, false, failed, kept);
}

char* JournalExchange::SendEntry(CommandBlockManager* block, bool* mayHaveArrived) {
    std::optional<ExchangeFailure> failed;
    char* reply = _Send(block, true, &failed, nullptr);
    *mayHaveArrived = failed && failed->OutcomeUnknown();
    return reply;
}

char* JournalExchange::_Send(CommandBlockManager* block, bool post,
                             std::optional<ExchangeFailure>* failed, KeptConnections* kept) {
    if (failed != nullptr) failed->reset();
    // Each setting is read once, so the request line and the destination always agree.
    const Route route(fHost);
    const bool keepAlive = kept != nullptr && !kept->Refused();
    const std::string request = _Format(block, route.useProxy && !route.server.secure, route.server,
                                        route.proxyAuthorization, keepAlive);

    auto canceled = [&route] { return route.cancel != nullptr && route.cancel->IsCanceled(); };
    if (canceled()) return nullptr;

    std::string reply;
    reply.reserve(4096);
    std::optional<ExchangeFailure> failure = _Run(route, request, kept, &reply);
    // Whatever a cancelled exchange met on its way, its caller wants nothing more of it.
    if (canceled()) return nullptr;
    if (failure) {
        std::string text = AlertText(*failure);
        if (post && failure->OutcomeUnknown()) text += std::string("\n") + kEntryMayHaveArrived;
        fHost->ShowNetworkAlert(kNetworkAlertName, text.c_str(), kNetworkAlertButton);
        if (failed != nullptr) *failed = std::move(failure);
        return nullptr;
    }
    return CopyText(reply.data(), reply.size());
}
