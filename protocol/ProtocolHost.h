// What an exchange needs from the rest of the program: the log-on's credentials, the server and
// proxy settings, the Settings window's network fields, a way to alert the user, the transport,
// and the cancel that ends every exchange at once. The application implements it; tests give their
// own. Called on the thread that runs the exchange, which may be the application's thread or a
// worker thread, several at once.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "BNetEndpoint.h"

class SecureContext;

class ProtocolHost {
public:
    struct Credentials {
        std::string user;
        std::string password;
    };
    struct NetworkFields {
        std::string address;  // "Address": the proxy host
        std::string port;     // "Port #": the proxy port
        std::string wait;     // "Wait ": the time-out in seconds
    };
    // Where requests go, as the settings say.
    struct Server {
        std::string host;  // "server_host": a name or address, perhaps with ":port"
        std::string path;  // "server_path": the request's path
        bool secure;       // "server_secure": over TLS
    };
    // What the proxy is offered when it asks who is using it: "Proxy User" and "Proxy Password".
    struct ProxyCredentials {
        std::string user;
        std::string password;
    };

    ProtocolHost();
    virtual ~ProtocolHost();

    // The user name and password copied together, so that a log-on replacing them meanwhile is
    // seen wholly before or wholly after.
    virtual Credentials GetCredentials() = 0;
    // The setting "use_proxy"; false when missing.
    virtual bool UseProxy() = 0;
    // The three server settings read together, each default added when missing.
    virtual Server GetServer() = 0;
    // The current texts of the three fields, read with the Settings window locked.
    virtual NetworkFields GetNetworkFields() = 0;
    // The proxy's user name and password as the Network tab holds them; none by default. Read
    // only for exchanges through the proxy.
    virtual ProxyCredentials GetProxyCredentials();
    // Shows a modal stop alert with this window name (its title), text and one button, and
    // returns once the user dismissed it.
    virtual void ShowNetworkAlert(const char* windowName, const char* text, const char* button) = 0;
    // A new, unconnected transport for one exchange: a plain TCP endpoint.
    virtual std::unique_ptr<BNetEndpoint> CreateEndpoint();
    // The cancel every exchange's endpoint watches, and with it the tunnel and the secure
    // stream over it; once it has fired, exchanges end at once, show no alert and give none.
    // Null (the default) when exchanges are never cancelled.
    virtual std::shared_ptr<const NetCancel> ExchangeCancel();
    // What the secure connections of this host share (the trust store, kept sessions), made at
    // the first call, so a program that never connects securely never reads the trust store.
    SecureContext* SecureConnections();

private:
    std::once_flag fSecureMade;
    std::unique_ptr<SecureContext> fSecure;
};
