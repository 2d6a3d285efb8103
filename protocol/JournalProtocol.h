// The fixed texts of the journal protocol: where requests go, how the client names itself and
// what the user sees when an exchange fails.
#pragma once

constexpr char kServerPath[] = "/cgi-bin/log.cgi";
constexpr char kClientVersion[] = "BeOS-Quillbeam/1.61";
// The settings key of the server host and its default; the host may end in ":port".
constexpr char kServerHostKey[] = "server_host";
constexpr char kDefaultServerHost[] = "www.dayleaf.com";
constexpr unsigned short kDefaultServerPort = 80;

// The network alert: its window name, button and the three texts.
constexpr char kNetworkAlertName[] = "neterror_alert";
constexpr char kNetworkAlertButton[] = "OK";
constexpr char kCantOpenConnection[] = "Network Error : Can't open Internet Connection.";
constexpr char kCantConnect[] = "Network Error : Can't connect to site.";
constexpr char kNoAnswer[] = "Network Error : no answer  -- connection timed out.";
