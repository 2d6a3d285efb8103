// The desktop's web browser: the program named by BROWSER (its first entry), else xdg-open.
#pragma once

#include <string>

#include "SupportDefs.h"

class WebBrowser {
public:
    // Whether address is one a browser may be handed: http or https, with a host, and no blank
    // or control character that could change its meaning on the way.
    static bool IsWebAddress(const std::string& address);
    // Starts the browser on address and returns without waiting for it; the browser runs on
    // after the program. B_BAD_VALUE for an address IsWebAddress refuses, B_ERROR when no
    // shell could be started.
    static status_t Open(const std::string& address);
};
