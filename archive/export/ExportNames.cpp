/*
 * Turns free text into names for files and folders. Slug and SafeName keep no state and may give
 * the same result for different input; Take tells names apart by number, remembering in fTaken
 * what it handed out. Case is folded for ASCII letters alone.
 */
#include "ExportNames.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kLongestSlug = 60;
constexpr size_t kLongestName = 100;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string LowerAscii(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return LowerAscii(c); });
    return lower;
}

// Compares the part before the first dot, less its trailing blanks: "Con .txt" gives "con" and
// matches, while "com10" has five characters and does not.
bool Reserved(const std::string& name) {
    static constexpr const char* kReserved[] = {"con", "prn", "aux", "nul"};
    std::string stem = LowerAscii(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* reserved : kReserved)
        if (stem == reserved) return true;
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string Slug(const std::string& subject) {
    std::string slug;
    bool gap = false;
    for (char c : subject) {
        const char lower = LowerAscii(c);
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            if (gap && !slug.empty()) slug += '-';
            if (slug.size() >= kLongestSlug) break;
            slug += lower;
            gap = false;
        } else {
            gap = true;
        }
    }
    // A gap after the 60th character adds a "-" before the loop stops, which makes 61; a gap after
    // the 59th leaves the "-" as the 60th, for the next line to take off.
    if (slug.size() > kLongestSlug) slug.resize(kLongestSlug);
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug;
}

std::string SafeName(const std::string& name) {
    std::string safe;
    for (char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        safe += byte < 0x20 || byte == 0x7F || std::strchr("/\\<>:\"|?*", c) != nullptr ? '_' : c;
    }
    if (safe.size() > kLongestName) {
        // safe[length] is the first byte dropped; while it continues a UTF-8 character, the cut
        // moves back to that character's lead byte.
        size_t length = kLongestName;
        while (length > 0 && (static_cast<unsigned char>(safe[length]) & 0xC0) == 0x80) length--;
        safe.resize(length);
    }
    while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) safe.pop_back();
    if (safe.empty()) return "_";
    if (safe.front() == '.' || Reserved(safe)) safe.insert(0, "_");
    return safe;
}

std::string UniqueNames::Take(const std::string& name) {
    std::string taken = name;
    // The insert both tests and records a name, so numbered names count as taken too: after
    // "Alice" and "Alice-2", "alice" becomes "alice-3".
    for (int suffix = 2; !fTaken.insert(LowerAscii(taken)).second; suffix++)
        taken = name + "-" + std::to_string(suffix);
    return taken;
}
