#include "ArchiveQuery.h"

#include <vector>

namespace {

// Blanks, and every control byte, separate words; none reaches the index's query.
bool IsSpace(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7F;
}

// The length of the well-formed UTF-8 character at text[i], or 0 when none starts there.
size_t CharacterLength(const std::string& text, size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return 1;
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; k++)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    const unsigned char second = static_cast<unsigned char>(text[i + 1]);
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// The text with every control byte, and every byte that is not part of a well-formed UTF-8
// character, made a blank: the index would read such a byte together with the ones after it, a
// closing quote included, and a zero byte ends its query.
std::string WellFormed(const std::string& text) {
    std::string formed;
    formed.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharacterLength(text, i);
        if (length == 0 || IsSpace(text[i])) {
            formed += ' ';
            i++;
        } else {
            formed.append(text, i, length);
            i += length;
        }
    }
    return formed;
}

// A letter, a digit, or part of a character beyond ASCII.
bool IsWordByte(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

bool HasWordByte(const std::string& text) {
    for (char c : text)
        if (IsWordByte(c)) return true;
    return false;
}

// One phrase of the query: its words, and whether its last one may be the start of a word.
struct Phrase {
    std::string words;
    bool prefix;
};

// A phrase as the index reads it: in double quotes, which cannot occur inside it here.
std::string Quoted(const Phrase& phrase) {
    return "\"" + phrase.words + "\"" + (phrase.prefix ? "*" : "");
}

}  // namespace

std::string ArchiveQuery::FromTyped(const std::string& text) {
    const std::string typed = WellFormed(text);
    std::vector<Phrase> phrases;
    size_t i = 0;
    while (i < typed.size()) {
        if (IsSpace(typed[i])) {
            i++;
            continue;
        }
        if (typed[i] == '"') {
            const size_t close = typed.find('"', i + 1);
            const bool open = close == std::string::npos;
            const std::string inside = typed.substr(i + 1, (open ? typed.size() : close) - i - 1);
            if (HasWordByte(inside)) phrases.push_back({inside, open});
            i = open ? typed.size() : close + 1;
            continue;
        }
        size_t end = i;
        while (end < typed.size() && !IsSpace(typed[end]) && typed[end] != '"') end++;
        const std::string word = typed.substr(i, end - i);
        if (HasWordByte(word)) phrases.push_back({word, true});
        i = end;
    }
    std::string query;
    for (const Phrase& phrase : phrases) {
        if (!query.empty()) query += " AND ";
        query += Quoted(phrase);
    }
    return query;
}
