#include "PlayingTrackText.h"

#include <cctype>

namespace {

// The length of the UTF-8 sequence that lead begins; 0 for a byte that begins none.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xe0) == 0xc0) return 2;
    if ((lead & 0xf0) == 0xe0) return 3;
    if ((lead & 0xf8) == 0xf0) return 4;
    return 0;
}

// UTF-8 without control characters, which a one-line text field cannot show.
bool IsPrintableUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = text[i];
        if (lead < 0x20 || lead == 0x7f) return false;
        const size_t length = SequenceLength(lead);
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; k++)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        i += length;
    }
    return true;
}

int HexValue(char digit) {
    if (std::isdigit(static_cast<unsigned char>(digit))) return digit - '0';
    const char lower = char(std::tolower(static_cast<unsigned char>(digit)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// "%xx" escapes decoded; a "%" without two hexadecimal digits stays as it is.
std::string PercentDecoded(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

// The last path segment of url, decoded, without its query, fragment and last extension. A
// name that does not decode to printable UTF-8 is kept as the url spells it.
std::string FileNameOf(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string name = path.substr(path.rfind('/') + 1);
    std::string decoded = PercentDecoded(name);
    if (IsPrintableUtf8(decoded)) name = decoded;
    const size_t dot = name.rfind('.');
    // A leading dot starts a hidden file's name, not an extension.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// The text on one line: each run of control characters (a player's title may hold a line break or
// a tab) becomes one space, and none is left at either end.
std::string OnOneLine(const std::string& text) {
    std::string line;
    bool gap = false;
    for (const char c : text) {
        const unsigned char byte = c;
        if (byte < 0x20 || byte == 0x7f) {
            gap = true;
            continue;
        }
        if (gap && !line.empty()) line += ' ';
        gap = false;
        line += c;
    }
    return line;
}

}  // namespace

std::string PlayingTrackText(const PlayingTrack& track) {
    std::string title = OnOneLine(track.title);
    if (title.empty()) title = FileNameOf(track.url);
    if (title.empty()) return "";
    std::string artists;
    for (const std::string& given : track.artists) {
        const std::string artist = OnOneLine(given);
        if (artist.empty()) continue;
        if (!artists.empty()) artists += ", ";
        artists += artist;
    }
    return artists.empty() ? title : artists + " - " + title;
}
