/*
 * Walks a byte string one well-formed UTF-8 character at a time, either to swap direction controls
 * for a replacement character or to count the bytes outside such characters. Both public functions
 * advance by what CharacterLength answers and by a single byte when it answers 0, so a damaged
 * sequence is tried again from its next byte.
 */
#include "ServerText.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The length of the well-formed character at text[at], or 0 when none starts there.
size_t CharacterLength(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const size_t left = text.size() - at;
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length;
    // These bounds narrow the second byte only: after E0 it starts at A0 (no overlong forms),
    // after ED it ends at 9F (no surrogates).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; i++)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// Reads three bytes from at, so the caller first makes sure of a three-byte character there. E2 80
// AE is U+202E and matches.
bool IsDirectionControl(const std::string& text, size_t at) {
    if (text.compare(at, 2, "\xE2\x80") == 0) {
        const auto last = static_cast<unsigned char>(text[at + 2]);
        return last >= 0xAA && last <= 0xAE;
    }
    if (text.compare(at, 2, "\xE2\x81") == 0) {
        const auto last = static_cast<unsigned char>(text[at + 2]);
        return last >= 0xA6 && last <= 0xA9;
    }
    return false;
}

}  // namespace

std::string NeutraliseBidiControls(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = CharacterLength(text, at);
        if (length == 3 && IsDirectionControl(text, at)) {
            result += kReplacement;
            at += 3;
            continue;
        }
        const size_t kept = length == 0 ? 1 : length;
        result.append(text, at, kept);
        at += kept;
    }
    return result;
}

size_t InvalidUtf8Bytes(const std::string& text) {
    size_t invalid = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t length = CharacterLength(text, at);
        if (length == 0) {
            // A text ending in E2 80 counts 2: the cut lead byte, then the stray continuation
            // byte.
            invalid++;
            at++;
        } else {
            at += length;
        }
    }
    return invalid;
}
