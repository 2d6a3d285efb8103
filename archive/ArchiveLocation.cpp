/*
 * Maps a user and a server to a file name and reads the user back out of such a name. Escaped
 * writes "@" and "%" only as escapes, so the first "@" ends the user part and User can undo the
 * rest.
 */
#include "ArchiveLocation.h"

#include "JournalExchange.h"
#include "JournalProtocol.h"

namespace {

// "Ann B" becomes "ann%20b" and ".x" becomes "%2Ex". It works byte by byte, so a two-byte UTF-8
// character gives two escapes.
std::string Escaped(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (size_t i = 0; i < text.size(); i++) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const unsigned char lower = byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
        const bool plain = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') ||
                           lower == '-' || lower == '_' || (lower == '.' && i > 0);
        if (plain) {
            escaped += char(lower);
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        }
    }
    return escaped;
}

}  // namespace

std::string ArchiveLocation::FileName(const std::string& user, const std::string& host,
                                      bool secure) {
    std::string name;
    uint16 port = 0;
    JournalExchange::SplitHostPort(host, &name, &port,
                                   secure ? kDefaultSecurePort : kDefaultServerPort);
    return Escaped(user) + "@" + Escaped(name) + "_" + std::to_string(port) + ".archive";
}

std::string ArchiveLocation::User(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
    // name.
    const std::string name = path.substr(path.rfind('/') + 1);
    const size_t at = name.find('@');
    if (at == std::string::npos) return "";
    std::string user;
    for (size_t i = 0; i < at; i++) {
        if (name[i] != '%') {
            user += name[i];
            continue;
        }
        // Both digits must lie before the "@": with at = 4, an escape may start at 1 but not at 2.
        if (i + 2 >= at) return "";
        const std::string hex = name.substr(i + 1, 2);
        // Checked first, as stoi would throw on text that does not start with a hex digit.
        if (hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) return "";
        user += char(std::stoi(hex, nullptr, 16));
        i += 2;
    }
    return user;
}
