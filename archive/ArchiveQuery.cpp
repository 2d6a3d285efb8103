#include "ArchiveQuery.h"

#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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

std::string ArchiveQuery::FromTyped(const std::string& typed) {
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
