/*
 * Accepts names by a short list of ASCII bytes, and builds the refusal that quotes any other text.
 * For the quote, Shown takes the text apart sequence by sequence, and what is malformed, hidden or
 * a control turns into "?".
 */
#include "UserName.h"

namespace {

constexpr size_t kShownLongest = 60;

bool IsNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// The length of the UTF-8 sequence that starts text, or 0 when none does.
size_t SequenceLength(std::string_view text) {
    // Reads the first byte unasked, so text must not be empty; the loop in Shown sees to that.
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || length > text.size()) return 0;
    for (size_t i = 1; i < length; i++)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    return length;
}

char32_t CodePoint(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead;
    // The shift leaves the lead byte's payload bits: 0x0F for three bytes. E2 80 AE gives 2, then
    // 0x80, then 0x202E.
    char32_t point = lead & (0x7F >> sequence.size());
    for (size_t i = 1; i < sequence.size(); i++)
        point = (point << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return point;
}

// Characters that would hide or reorder what an alert shows around them.
bool IsHiddenOrControl(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) ||
           (point >= 0x200B && point <= 0x200F) || (point >= 0x202A && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069) || point == 0xFEFF;
}

std::string Shown(std::string_view text) {
    std::string shown;
    while (!text.empty()) {
        // Tested between whole characters, so the cut never splits one; a quote of exactly 60
        // bytes that uses up the text gets no dots.
        if (shown.size() >= kShownLongest) return shown + "...";
        const size_t length = SequenceLength(text);
        // The length test comes first because CodePoint needs a complete sequence.
        if (length == 0 || IsHiddenOrControl(CodePoint(text.substr(0, length))))
            shown += '?';
        else
            shown += text.substr(0, length);
        // A malformed byte is dropped alone, so each gets its own "?".
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return shown;
}

}  // namespace

bool IsUserName(std::string_view name) {
    if (name.empty() || name.size() > kUserNameLongest) return false;
    for (char c : name)
        if (!IsNameByte(c)) return false;
    return true;
}

std::string NotAUserNameText(std::string_view text) {
    return "That is not a user name: \"" + Shown(text) + "\".";
}
