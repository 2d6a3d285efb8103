// A TLS client stream over a connected endpoint: the handshake with a named server, then the
// endpoint's bytes encrypted both ways. It takes the endpoint over once it is connected (straight
// to the server or through a proxy's tunnel), so where the bytes go stays the endpoint's affair.
// The endpoint's time-out bounds the whole handshake and each send and receive after it; every
// wait is the endpoint's WaitForSocket, so the endpoint's cancel ends them too (B_CANCELED). A
// stream belongs to the one thread that runs its exchange; its context may be shared.
#pragma once

#include <memory>
#include <string>

#include "BNetEndpoint.h"
#include "BNetStream.h"

class SecureContext;
struct ssl_st;

// Why a handshake failed.
enum class SecureFailure {
    kNone,
    kUnavailable,  // the context could not be set up
    kUntrusted,    // no trusted authority vouches for the certificate
    kExpired,      // the certificate's time is over
    kNotYetValid,  // the certificate's time has not begun
    kWrongHost,    // the certificate names another server
    kRefused,      // the certificate failed another check
    kHandshake,    // the peer does not speak TLS as required, or broke off with an alert
    kClosed,       // the peer closed the connection during the handshake
    kTimedOut,     // the handshake did not end within the time-out
    kCanceled,     // the endpoint's cancel fired during the handshake
};

class SecureStream : public BNetStream {
public:
    SecureStream(SecureContext* context, std::unique_ptr<BNetEndpoint> transport);
    ~SecureStream() override;
    SecureStream(const SecureStream&) = delete;
    SecureStream& operator=(const SecureStream&) = delete;

    // The handshake with serverName (a host name, sent as SNI, or a numeric address) at port:
    // the certificate is checked against the trust store and the name, and a session kept from
    // an earlier connection to the same name and port is offered for resumption. Returns B_OK,
    // or B_ERROR with GetFailure and FailureDetail telling why. Sending and receiving work only
    // after it succeeded.
    status_t Handshake(const char* serverName, uint16 port);
    SecureFailure GetFailure() const { return fFailure; }
    // The TLS library's words for the failure ("certificate has expired", "wrong version
    // number"); empty when it had none.
    const std::string& FailureDetail() const { return fDetail; }
    // True when the handshake resumed a kept session.
    bool SessionReused() const;

    status_t InitCheck() const override;
    void SetTimeout(bigtime_t timeout) override;
    int32 Send(const void* data, size_t size) override;
    int32 Receive(void* buffer, size_t size) override;
    // Sends the closing alert when the connection is still sound, then closes the endpoint.
    void Close() override;
    // After a send or receive: ETIMEDOUT for its time-out, the socket's error number, or
    // EPROTO when the peer broke the TLS protocol.
    int Error() const override { return fLastError; }

private:
    enum class Step { kDone, kTimedOut, kCanceled, kFailed };
    // Runs one TLS call until it completes, waiting on the socket whenever the library asks to,
    // until deadline. On kFailed, fError holds the library's error code.
    template <typename Call>
    Step _Drive(Call call, BNetEndpoint::Deadline deadline);
    void _Fail(SecureFailure failure, std::string detail);
    // After a failed send or receive: the error for Error(), and the stream is broken.
    void _Broke();
    void _ClassifyHandshakeError();

    SecureContext* fContext;
    std::unique_ptr<BNetEndpoint> fTransport;
    ssl_st* fSsl = nullptr;
    std::string fSessionKey;
    bool fEstablished = false;
    bool fBroken = false;
    int fError = 0;
    int fErrno = 0;
    int fLastError = 0;
    SecureFailure fFailure = SecureFailure::kNone;
    std::string fDetail;
};
