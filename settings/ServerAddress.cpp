/*
 * Takes a pasted address apart from the outside in: blanks, scheme, fragment, then host from path.
 * The result is written only once a host is found, so a false return leaves the caller's address
 * untouched.
 */
#include "ServerAddress.h"

#include <strings.h>

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool ParseServerAddress(const std::string& text, ServerAddress* address) {
    size_t start = 0, end = text.size();
    while (start < end && IsBlank(text[start])) start++;
    while (end > start && IsBlank(text[end - 1])) end--;
    std::string rest = text.substr(start, end - start);

    bool secure;
    if (strncasecmp(rest.c_str(), "https://", 8) == 0) {
        secure = true;
        rest.erase(0, 8);
    } else if (strncasecmp(rest.c_str(), "http://", 7) == 0) {
        secure = false;
        rest.erase(0, 7);
    } else {
        return false;
    }
    // Cut before the host is looked for, so "host#/a" gives "host", not "host#"; without a "#"
    // everything stays.
    rest = rest.substr(0, rest.find('#'));
    const size_t authorityEnd = rest.find_first_of("/?");
    // Split off before the "@" search, so the one in "host/@ann" stays in the path.
    std::string host = rest.substr(0, authorityEnd);
    // A password has no place in a setting that is shown and stored in the clear.
    if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    if (host.empty()) return false;

    std::string path = authorityEnd == std::string::npos ? "" : rest.substr(authorityEnd);
    // "host?x=1" gives the path "/?x=1".
    if (!path.empty() && path.front() == '?') path = "/" + path;
    if (path == "/") path.clear();
    *address = {host, path, secure};
    return true;
}
