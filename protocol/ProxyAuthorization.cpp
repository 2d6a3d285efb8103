/*
 * Builds the proxy's Basic authorization line from the user and password joined by a colon and
 * encoded as Base64, or an empty text when both are empty.
 */
#include "ProxyAuthorization.h"

#include <cstdint>

std::string ProxyAuthorization::HeaderLine(const ProtocolHost::ProxyCredentials& credentials) {
    if (credentials.user.empty() && credentials.password.empty()) return "";
    return "Proxy-Authorization: Basic " + Base64(credentials.user + ":" + credentials.password) +
           "\r\n";
}

std::string ProxyAuthorization::Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t group = 0;
        for (size_t j = 0; j < 3; j++)
            group = (group << 8) | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        // A group of count bytes gives count + 1 digits, then padding: the lone byte "M" (0x4D)
        // makes group 0x4D0000, digits 19 and 16, so "TQ==".
        for (size_t j = 0; j < 4; j++)
            encoded += j <= count ? kDigits[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return encoded;
}
