// The settings that more than the Settings window reads (the exchanges, the application, the
// command-line poster): the server, the proxy, the user name and the moods, with their defaults.
// The host may end in ":port".
#pragma once

#include "SupportDefs.h"

namespace SettingsKeys {

constexpr char kUseProxy[] = "use_proxy";
constexpr char kProxyAddress[] = "proxy_address";
constexpr char kProxyPort[] = "proxy_port";
// The proxy's user name; its password is in the keyring only (kProxyKeyring).
constexpr char kProxyUser[] = "proxy_user";
// An int16: the time-out in seconds (NetworkTimeout.h).
constexpr char kNetworkTimeout[] = "network_timeout";
constexpr char kServerHost[] = "server_host";
constexpr char kServerPath[] = "server_path";
constexpr char kServerSecure[] = "server_secure";
constexpr char kUsername[] = "username";
// A message: every mood the server has sent (SavedMoods).
constexpr char kSavedMoods[] = "saved_moods";

constexpr char kDefaultServerHost[] = "www.dayleaf.com";
constexpr char kDefaultServerPath[] = "/cgi-bin/log.cgi";

}  // namespace SettingsKeys
