/*
 * Runs OpenSSL over a connected endpoint's socket through a BIO of its own, whose callbacks report
 * "not ready" instead of waiting, so that _Drive does the waiting between tries. Handshake
 * installs that BIO, the expected server name and a kept session; until it has succeeded, Send and
 * Receive just return B_NO_INIT. When a TLS call fails, _Drive leaves the details in fError and
 * fErrno, which _ClassifyHandshakeError, _Broke and Receive then read. A failed handshake, a
 * failed transfer and Close each set fBroken, which is not cleared again, so a stream serves one
 * connection.
 */
#include "SecureStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>

#include "SecureContextData.h"

// Last: OpenSSL's functions by name, through the table loaded at the first context.
#include "OpenSslCalls.h"

namespace {

// The library's words for an error; empty when it has none.
std::string ReasonText(unsigned long error) {
    // ERR_reason_error_string gives null for a code it has no text for, and a std::string must not
    // be built from null.
    const char* reason = error != 0 ? ERR_reason_error_string(error) : nullptr;
    return reason != nullptr ? reason : "";
}

// The library's bytes go through send and recv on the endpoint's socket, so that a peer that
// closed makes a send fail (MSG_NOSIGNAL) instead of raising SIGPIPE, as the plain endpoint's do.
int SocketWrite(BIO* bio, const char* data, int size) {
    // A retry flag left from an earlier call would make SSL_get_error report a real failure as a
    // wish to wait.
    BIO_clear_retry_flags(bio);
    const int socket = int(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    ssize_t sent;
    while ((sent = send(socket, data, size_t(size), MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    // Only this flag tells a full socket buffer from a failure: with it the library answers
    // SSL_ERROR_WANT_WRITE and _Drive polls for POLLOUT.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(bio);
    return int(sent);
}

int SocketRead(BIO* bio, char* buffer, int size) {
    BIO_clear_retry_flags(bio);
    const int socket = int(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    ssize_t received;
    while ((received = recv(socket, buffer, size_t(size), 0)) < 0 && errno == EINTR) {
    }
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(bio);
    return int(received);
}

// The library flushes its BIO during the handshake and takes 0 for a failure, so a flush must
// answer 1 although nothing is buffered here.
long SocketControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

// The library refuses to read or write through a BIO that is not marked initialised. The
// descriptor follows later, when Handshake stores it in the BIO's data pointer.
int SocketCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

// The static local is initialised once, even when streams on several threads arrive together, and
// the method is then shared by all their BIOs. If making it fails, the null stays and handshakes
// end in kUnavailable.
const BIO_METHOD* SocketMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "endpoint socket");
        if (made == nullptr) return made;
        BIO_meth_set_write(made, SocketWrite);
        BIO_meth_set_read(made, SocketRead);
        BIO_meth_set_ctrl(made, SocketControl);
        BIO_meth_set_create(made, SocketCreate);
        return made;
    }();
    return method;
}

bool IsNumericAddress(const char* name) {
    // Sized for the larger kind: an IPv4 address fills 4 of the 16 bytes.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, name, address) == 1 || inet_pton(AF_INET6, name, address) == 1;
}

// The certificate checks that failed, in the words of the failure kinds.
SecureFailure CertificateFailure(long verifyResult) {
    // Codes without a case of their own, such as X509_V_ERR_INVALID_PURPOSE, become kRefused; the
    // library's text for them still reaches FailureDetail.
    switch (verifyResult) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return SecureFailure::kExpired;
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return SecureFailure::kNotYetValid;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return SecureFailure::kWrongHost;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
            return SecureFailure::kUntrusted;
        default:
            return SecureFailure::kRefused;
    }
}

}  // namespace

// Owns transport but only borrows context, which must outlive the stream: a TLS 1.3 ticket read
// during Receive still calls back into the context's data. With an unusable context or no
// transport fSsl stays null, which Handshake reports as kUnavailable.
SecureStream::SecureStream(SecureContext* context, std::unique_ptr<BNetEndpoint> transport)
    : fContext(context), fTransport(std::move(transport)) {
    if (fContext == nullptr || fContext->InitCheck() != B_OK || fTransport == nullptr) return;
    fSsl = SSL_new(fContext->fData->context);
    if (fSsl == nullptr) ERR_clear_error();
    // The handshake and the request go out as several small records; held back until the
    // previous one is acknowledged, each would wait for the peer's delayed acknowledgement.
    int noDelay = 1;
    setsockopt(fTransport->Socket(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
}

// The closing alert needs both fSsl and the open socket, so Close runs first. SSL_free then
// releases the BIO too, which does not close the socket; that is left to the endpoint.
SecureStream::~SecureStream() {
    Close();
    if (fSsl != nullptr) SSL_free(fSsl);
}

status_t SecureStream::InitCheck() const {
    if (fTransport == nullptr) return B_NO_INIT;
    if (fTransport->InitCheck() != B_OK) return fTransport->InitCheck();
    return fSsl != nullptr ? B_OK : B_ERROR;
}

void SecureStream::SetTimeout(bigtime_t timeout) {
    if (fTransport != nullptr) fTransport->SetTimeout(timeout);
}

// Answers false again after Close, which clears fEstablished.
bool SecureStream::SessionReused() const { return fEstablished && SSL_session_reused(fSsl) == 1; }

// For handshake failures; _Broke is the counterpart for the transfers after it. fLastError is left
// alone, so Error() does not tell of a failed handshake.
void SecureStream::_Fail(SecureFailure failure, std::string detail) {
    fFailure = failure;
    fDetail = std::move(detail);
    fBroken = true;
    ERR_clear_error();
}

// Repeats the same call after each wait, because OpenSSL wants an interrupted operation retried
// with the same data. The deadline is a fixed point in time, so several waits together get one
// time-out, not one each.
template <typename Call>
SecureStream::Step SecureStream::_Drive(Call call, BNetEndpoint::Deadline deadline) {
    while (true) {
        // SSL_get_error also looks at the thread's error queue, where a leftover entry would turn
        // a wish to wait into a failure. Clearing errno lets a later fErrno of 0 mean that no
        // system call failed.
        ERR_clear_error();
        errno = 0;
        const int result = call();
        if (result > 0) return Step::kDone;
        fError = SSL_get_error(fSsl, result);
        fErrno = errno;
        short events = 0;
        // The library names the direction, not the caller: SSL_connect alternates between both,
        // and a read may have to write, for instance to answer a key update.
        if (fError == SSL_ERROR_WANT_READ)
            events = POLLIN;
        else if (fError == SSL_ERROR_WANT_WRITE)
            events = POLLOUT;
        else
            return Step::kFailed;
        const status_t status = fTransport->WaitForSocket(events, deadline);
        if (status == B_TIMED_OUT) return Step::kTimedOut;
        if (status == B_CANCELED) return Step::kCanceled;
        if (status != B_OK) {
            fError = SSL_ERROR_SYSCALL;
            fErrno = 0;
            return Step::kFailed;
        }
    }
}

status_t SecureStream::Handshake(const char* serverName, uint16 port) {
    if (fContext == nullptr || fContext->InitCheck() != B_OK) {
        _Fail(SecureFailure::kUnavailable, fContext != nullptr ? fContext->InitError() : "");
        return B_ERROR;
    }
    // A second call fails here even after a success, and _Fail then marks the working stream
    // broken.
    if (InitCheck() != B_OK || fEstablished || fBroken || serverName == nullptr ||
        serverName[0] == '\0') {
        _Fail(SecureFailure::kUnavailable, "");
        return B_ERROR;
    }
    BIO* bio = SocketMethod() != nullptr ? BIO_new(SocketMethod()) : nullptr;
    if (bio == nullptr) {
        _Fail(SecureFailure::kUnavailable, ReasonText(ERR_peek_last_error()));
        return B_ERROR;
    }
    BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(fTransport->Socket())));
    // The one BIO both reads and writes; SSL_set_bio takes over its single reference, so it is not
    // freed here.
    SSL_set_bio(fSsl, bio, bio);
    // A numeric address is checked against the certificate's addresses and never sent as SNI.
    if (IsNumericAddress(serverName)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(fSsl), serverName);
    } else {
        SSL_set_tlsext_host_name(fSsl, serverName);
        SSL_set_hostflags(fSsl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(fSsl, serverName);
    }
    fSessionKey = std::string(serverName) + ":" + std::to_string(port);
    // Only the address is stored, and KeepNewSession reads the key through it during the handshake
    // and later reads. fSessionKey must therefore stay in place and unchanged as long as fSsl
    // lives.
    SSL_set_app_data(fSsl, &fSessionKey);
    SecureContext::Data* data = fContext->fData.get();
    if (SSL_SESSION* session = data->Take(fSessionKey); session != nullptr) {
        // SSL_set_session takes a reference of its own, so the one from Take is released at once.
        SSL_set_session(fSsl, session);
        SSL_SESSION_free(session);
    }

    const Step step = _Drive([this] { return SSL_connect(fSsl); }, fTransport->TimeoutDeadline());
    if (step == Step::kDone) {
        fEstablished = true;
        return B_OK;
    }
    // Done for a time-out or cancel as well: the next attempt then makes a full handshake instead
    // of repeating a resumption that may be what failed.
    data->Forget(fSessionKey);
    if (step == Step::kTimedOut)
        _Fail(SecureFailure::kTimedOut, "");
    else if (step == Step::kCanceled)
        _Fail(SecureFailure::kCanceled, "");
    else
        _ClassifyHandshakeError();
    return B_ERROR;
}

void SecureStream::_ClassifyHandshakeError() {
    // Looked at first, because a rejected certificate also leaves a general handshake error in the
    // queue, which would hide the precise cause.
    const long verifyResult = SSL_get_verify_result(fSsl);
    if (verifyResult != X509_V_OK) {
        _Fail(CertificateFailure(verifyResult), X509_verify_cert_error_string(verifyResult));
        return;
    }
    const unsigned long error = ERR_peek_last_error();
    const bool unexpectedEnd = ERR_GET_LIB(error) == ERR_LIB_SSL &&
                               ERR_GET_REASON(error) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
    // A reset connection, for example, gives SSL_ERROR_SYSCALL, an empty queue and ECONNRESET,
    // hence kClosed. Another socket error, such as EHOSTUNREACH, falls through to kHandshake with
    // an empty detail.
    const bool peerGone = fError == SSL_ERROR_ZERO_RETURN ||
                          (fError == SSL_ERROR_SYSCALL && error == 0 &&
                           (fErrno == 0 || fErrno == ECONNRESET || fErrno == EPIPE));
    if (unexpectedEnd || peerGone) {
        _Fail(SecureFailure::kClosed, "");
        return;
    }
    _Fail(SecureFailure::kHandshake, ReasonText(error));
}

void SecureStream::_Broke() {
    // Error() must not be 0 after a failure, so EPROTO stands in when no system call left a
    // number.
    fLastError = fErrno != 0 ? fErrno : EPROTO;
    fBroken = true;
    ERR_clear_error();
}

int32 SecureStream::Send(const void* data, size_t size) {
    fLastError = 0;
    if (!fEstablished || fBroken) return B_NO_INIT;
    const BNetEndpoint::Deadline deadline = fTransport->TimeoutDeadline();
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    // The context allows partial writes, so one call may take only a record's worth: 40,000 bytes
    // can go as 16,384, 16,384 and 7,232. All rounds share one deadline, and an error return does
    // not say how much had gone out.
    while (sent < size) {
        size_t written = 0;
        const Step step = _Drive(
            [&] { return SSL_write_ex(fSsl, bytes + sent, size - sent, &written); }, deadline);
        if (step == Step::kTimedOut) {
            fLastError = ETIMEDOUT;
            return B_TIMED_OUT;
        }
        if (step == Step::kCanceled) {
            fLastError = ECANCELED;
            return B_CANCELED;
        }
        if (step == Step::kFailed) {
            _Broke();
            return B_ERROR;
        }
        sent += written;
    }
    // The count has to fit an int32; a larger one is cut although everything was sent.
    return sent > size_t(INT32_MAX) ? INT32_MAX : int32(sent);
}

int32 SecureStream::Receive(void* buffer, size_t size) {
    fLastError = 0;
    if (!fEstablished || fBroken) return B_NO_INIT;
    // Limits the read itself, so that the count returned below fits an int32.
    if (size > size_t(INT32_MAX)) size = INT32_MAX;
    size_t received = 0;
    const Step step = _Drive([&] { return SSL_read_ex(fSsl, buffer, size, &received); },
                             fTransport->TimeoutDeadline());
    if (step == Step::kDone) return int32(received);
    // A time-out returns 0 just as the end of the stream does; only Error() tells them apart,
    // ETIMEDOUT here and 0 at the end.
    if (step == Step::kTimedOut) {
        fLastError = ETIMEDOUT;
        return 0;
    }
    if (step == Step::kCanceled) {
        fLastError = ECANCELED;
        return B_CANCELED;
    }
    // The server's closing alert, or (the end being taken as one) the connection's close.
    if (fError == SSL_ERROR_ZERO_RETURN) return 0;
    _Broke();
    return B_ERROR;
}

void SecureStream::Close() {
    if (fTransport == nullptr) return;
    // One try at the closing alert, without waiting: the socket is non-blocking.
    if (fEstablished && !fBroken) {
        ERR_clear_error();
        SSL_shutdown(fSsl);
        ERR_clear_error();
    }
    // Either flag stops Send and Receive; fBroken also keeps Handshake from starting on the closed
    // endpoint.
    fEstablished = false;
    fBroken = true;
    fTransport->Close();
}
