/*
 * Decodes UTF-8 by hand so that exported text is valid whatever bytes came in. AppendQuoted and
 * ValidUtf8 walk the text alike: Sequence checks one character, a good one is taken whole, and a
 * broken one gives one U+FFFD per byte passed over. ValidUtf8 leaves control characters as they
 * are; AppendQuoted escapes them.
 */
#include "ExportText.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at text[i] and its code point; 0 for a broken one.
size_t Sequence(const std::string& text, size_t i, uint32_t* codePoint) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t value = 0;
    // The smallest code point that needs this length. A value below it is an overlong form, such
    // as C0 80 for U+0000, and is refused.
    uint32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    // Text that ends in the middle of a character is refused here, before the loop could read past
    // the end.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; k++) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        // Each further byte adds six bits: C3 A9 starts with 3, then 3 << 6 | 0x29 gives 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

bool Escaped(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF ||
           c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

void AppendQuoted(const std::string& text, std::string* out) {
    *out += '"';
    for (size_t i = 0; i < text.size();) {
        uint32_t c = 0;
        const size_t length = Sequence(text, i, &c);
        if (length == 0) {
            *out += kReplacement;
            // Moves by one byte, whatever length the lead announced, so a good character right
            // after it is still found. E2 82 at the end of the text gives two replacements.
            i++;
            continue;
        }
        switch (c) {
            case '"':
                *out += "\\\"";
                break;
            case '\\':
                *out += "\\\\";
                break;
            case '\n':
                *out += "\\n";
                break;
            case '\t':
                *out += "\\t";
                break;
            case '\r':
                *out += "\\r";
                break;
            default:
                if (Escaped(c)) {
                    // Escaped accepts nothing above 0xFFFF, so four digits are enough and the
                    // escape takes six characters and a NUL.
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
                    *out += escape;
                } else {
                    out->append(text, i, length);
                }
        }
        i += length;
    }
    *out += '"';
}

std::string ValidUtf8(const std::string& text) {
    std::string valid;
    valid.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t c = 0;
        const size_t length = Sequence(text, i, &c);
        if (length == 0) {
            valid += kReplacement;
            i++;
        } else {
            valid.append(text, i, length);
            i += length;
        }
    }
    return valid;
}
