// The byte limits of the current post options, which the application keeps and the Post
// Options window fills; a longer text is cut at a character boundary.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kMoodIdLimit = 15;
constexpr size_t kOptionLimit = 127;
// An entry's tags, all of them as typed.
constexpr size_t kTagsLimit = 1023;

// Cuts text to at most limit bytes without splitting a UTF-8 character.
inline std::string CutToCharacterBoundary(const char* text, size_t limit) {
    std::string value(text);
    if (value.size() <= limit) return value;
    size_t cut = limit;
    // The byte at the cut continues a character that began before it: drop that character.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xc0) == 0x80) cut--;
    value.resize(cut);
    return value;
}
