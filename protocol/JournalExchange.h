// One exchange with the journal server: the request built from a command block, sent over a new
// connection (or one kept from an exchange before, for a caller that keeps them:
// KeptConnections) straight to the server or through the HTTP proxy, plain or over TLS, and the
// whole reply read back. Failures end in a network alert (ExchangeAlerts) and no reply; an exchange
// that the host's cancel stops ends silently. The exchange keeps no state between calls, takes no
// lock of its own and runs on its caller's thread; several may run at once.
//
// The request is exactly one HTTP/1.1 message that asks the server to close the connection after
// its reply, or, with kept connections, to keep it for the next request. Reading ends at the close,
// or as soon as the reply is complete by its own framing (ReplyFraming), whichever comes first; a
// reply without framing is read to the close or the time-out. A reply that ends before its framing
// says it would (a Content-Length body or a chunked body cut short) is a failure too: what came is
// never handed on as if it were the whole answer.
//
// A secure exchange connects to the server (or asks the proxy for a tunnel to it with CONNECT),
// makes a verified TLS connection to the server's name, and sends the same request inside it,
// its request line in origin form. There is no fall-back to plain HTTP.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "CommandBlockManager.h"
#include "ExchangeAlerts.h"
#include "ProtocolHost.h"
#include "SupportDefs.h"

class BNetStream;
class KeptConnections;

class JournalExchange {
public:
    // Each receive call asks for at most this many bytes: a list of a hundred thousand friends
    // comes as megabytes, and each call is a wait on the socket.
    static constexpr size_t kReceiveSize = 64 * 1024;
    // A server that never stops sending is cut off after this much.
    static constexpr size_t kMaxReplySize = 16 * 1024 * 1024;

    explicit JournalExchange(ProtocolHost* host);

    // Sets "user", "password" and "clientversion" (encoded) as the block's last pairs and
    // returns the complete request as a new text (delete[]).
    char* FormatCommand(CommandBlockManager* block);
    // Runs the exchange. Returns every byte received followed by a zero byte as a new text
    // (delete[]), a gzip or deflate body decoded (ReplyFraming::Decompressed); or none after
    // the host showed a network alert, or none without an alert once the host's cancel has
    // fired. The block gains the three keys. failure, when given, is set to what failed when an
    // alert was shown, and emptied otherwise. With kept, the exchange runs over a kept
    // connection when there is one, and a kept one that the server closed before answering
    // sends the request again on a new one: only for requests that change nothing.
    char* SendCommand(CommandBlockManager* block, std::optional<ExchangeFailure>* failure = nullptr,
                      KeptConnections* kept = nullptr);
    // Runs a post's exchange as SendCommand does. When it fails after the whole request went out
    // without a whole answer coming back, the server may have stored the entry: the alert says
    // so and *mayHaveArrived is set; it is cleared otherwise.
    char* SendEntry(CommandBlockManager* block, bool* mayHaveArrived);

    // The "Wait " text as a time-out in microseconds: a decimal number (leading white space
    // skipped), cut toward zero to whole seconds; 0 for text that does not start with a number.
    static bigtime_t ParseTimeout(const char* text);
    // The "Port #" text as a decimal integer, of which the low 16 bits are kept; 0 for text that
    // is not a number.
    static uint16 ParsePort(const char* text);
    // Splits "host", "host:port", "[address]" or "[address]:port"; the port is defaultPort when
    // none is given or it is not a number from 1 to 65535 (the whole text is then the host).
    static void SplitHostPort(const std::string& text, std::string* host, uint16* port,
                              uint16 defaultPort);
    // The server host setting as it goes in "Host" and a proxy's request line: as given, with a
    // bare IPv6 address ("::1") put in brackets.
    static std::string Authority(const std::string& host);
    // The path setting as a request target: with a leading "/" (added when missing), and every
    // blank, control or non-ASCII byte percent-encoded, so no setting can break the request
    // line. The default path passes unchanged.
    static std::string RequestTarget(const std::string& path);

private:
    // Where one exchange goes and how: the settings, each read once, and what follows from them.
    struct Route {
        explicit Route(ProtocolHost* host);
        // Names the connections that may carry the exchange.
        std::string Destination() const;
        // The failure with where it happened filled in; a reason makes it a system failure.
        ExchangeFailure Failed(ExchangeFailure failure, const char* reason = nullptr) const;

        bool useProxy;
        ProtocolHost::Server server;
        ProtocolHost::NetworkFields fields;
        // The proxy's authorization line for an exchange through it; empty otherwise.
        std::string proxyAuthorization;
        std::shared_ptr<const NetCancel> cancel;
        // The server's name and port, and where the connection goes: the proxy, or the server.
        std::string name;
        uint16 port = 0;
        std::string tried;
        uint16 triedPort = 0;
    };

    // A plain request through the proxy has its full location and the proxy's authorization.
    std::string _Format(CommandBlockManager* block, bool throughProxy,
                        const ProtocolHost::Server& server, const std::string& proxyAuthorization,
                        bool keepAlive);
    // The proxy's authorization line for an exchange through it; empty otherwise.
    std::string _ProxyAuthorization(bool useProxy);
    // A post's alert tells when the entry may have arrived.
    char* _Send(CommandBlockManager* block, bool post, std::optional<ExchangeFailure>* failed,
                KeptConnections* kept);
    // Sends the request over a kept connection or a new one and reads the reply into reply;
    // the failure, if any. A connection the reply leaves open goes back to kept.
    std::optional<ExchangeFailure> _Run(const Route& route, const std::string& request,
                                        KeptConnections* kept, std::string* reply);
    // Connects to the server or the proxy, through the proxy's tunnel and TLS when the exchange
    // is secure; the failure, if any.
    std::optional<ExchangeFailure> _Connect(const Route& route,
                                            std::unique_ptr<BNetStream>* stream);
    // Receives until the end of the stream, a time-out or a complete reply. The failure when no
    // byte came, when the reply ended before its framing said it would or broke its chunked
    // framing, or when its status is not a success. leftOpen tells whether the connection may
    // carry a next request.
    static std::optional<ExchangeFailure> _Receive(BNetStream& stream, bigtime_t timeout,
                                                   std::string* reply, bool* leftOpen);

    ProtocolHost* fHost;
};
