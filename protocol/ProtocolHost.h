// What an exchange needs from the rest of the program: the log-on's credentials, two settings,
// the Settings window's network fields, a way to alert the user, the transport and the cancel
// that ends every exchange at once. The
// application implements it; tests give their own. Called on the thread that runs the exchange,
// which may be the application's thread or a worker thread, several at once.
#pragma once

#include <memory>
#include <string>

#include "BNetStream.h"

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

    virtual ~ProtocolHost();

    // The user name and password copied together, so that a log-on replacing them meanwhile is
    // seen wholly before or wholly after.
    virtual Credentials GetCredentials() = 0;
    // The setting "use_proxy"; false when missing.
    virtual bool UseProxy() = 0;
    // The setting "server_host", its default added when missing.
    virtual std::string ServerHost() = 0;
    // The current texts of the three fields, read with the Settings window locked.
    virtual NetworkFields GetNetworkFields() = 0;
    // Shows a modal stop alert with this window name (its title), text and one button, and
    // returns once the user dismissed it.
    virtual void ShowNetworkAlert(const char* windowName, const char* text, const char* button) = 0;
    // A new transport for one exchange: a plain TCP endpoint.
    virtual std::unique_ptr<BNetStream> CreateStream();
    // The cancel every exchange's stream watches; once it has fired, exchanges end at once,
    // show no alert and give none. Null (the default) when exchanges are never cancelled.
    virtual std::shared_ptr<const NetCancel> ExchangeCancel();
};
