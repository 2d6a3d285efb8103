#include "WordRules.h"

#include <QChar>

namespace {

char32_t CodePointAt(std::u16string_view text, size_t at, size_t* units) {
    char16_t high = text[at];
    if (QChar::isHighSurrogate(high) && at + 1 < text.size() &&
        QChar::isLowSurrogate(text[at + 1])) {
        *units = 2;
        return QChar::surrogateToUcs4(high, text[at + 1]);
    }
    *units = 1;
    return high;
}

bool IsApostrophe(char32_t c) { return c == u'\'' || c == u'\u2019'; }

bool IsWordCharacter(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); }

bool IsSpace(char32_t c) { return QChar::isSpace(c); }

// A run of text without spaces that names a place rather than holding words.
bool IsAddress(std::u16string_view run) {
    if (run.find(u"://") != std::u16string_view::npos) return true;
    if (run.starts_with(u"www.") || run.starts_with(u"WWW.")) return true;
    size_t at = run.find(u'@');
    return at != std::u16string_view::npos && at > 0 && at + 1 < run.size();
}

// The length of the HTML entity ("&amp;", "&#8217;") at the start of text, 0 for none.
size_t EntityLength(std::u16string_view text) {
    if (text.empty() || text[0] != u'&') return 0;
    for (size_t at = 1; at < text.size() && at <= 10; ++at) {
        char16_t c = text[at];
        if (c == u';') return at > 1 ? at + 1 : 0;
        if (!(c == u'#' || (c < 0x80 && QChar::isLetterOrNumber(c)))) return 0;
    }
    return 0;
}

// The words of one run without spaces, tags or addresses, at offset base of the paragraph.
void AddWordsOfRun(std::u16string_view run, int32 base, std::vector<WordRange>* words) {
    size_t at = 0;
    while (at < run.size()) {
        if (size_t entity = EntityLength(run.substr(at))) {
            at += entity;
            continue;
        }
        size_t units = 1;
        char32_t c = CodePointAt(run, at, &units);
        if (!IsWordCharacter(c)) {
            at += units;
            continue;
        }
        size_t start = at;
        size_t end = at;
        bool digits = false;
        while (at < run.size()) {
            c = CodePointAt(run, at, &units);
            if (IsWordCharacter(c)) {
                digits = digits || QChar::isDigit(c);
                at += units;
                end = at;
            } else if (IsApostrophe(c) && at + units < run.size()) {
                size_t next = 1;
                if (!IsWordCharacter(CodePointAt(run, at + units, &next))) break;
                at += units;
            } else {
                break;
            }
        }
        // A word that starts with a mark is the tail of something else.
        size_t firstUnits = 1;
        if (!digits && !QChar::isMark(CodePointAt(run, start, &firstUnits)))
            words->push_back({base + int32(start), int32(end - start)});
    }
}

}  // namespace

std::vector<WordRange> WordsToCheck(std::u16string_view paragraph) {
    std::vector<WordRange> words;
    size_t at = 0;
    while (at < paragraph.size()) {
        char16_t c = paragraph[at];
        if (IsSpace(c)) {
            ++at;
            continue;
        }
        // A run ends at a space or where a tag begins; a tag is passed over whole.
        if (c == u'<') {
            size_t close = paragraph.find(u'>', at);
            if (close != std::u16string_view::npos) {
                at = close + 1;
                continue;
            }
        }
        size_t start = at;
        while (at < paragraph.size() && !IsSpace(paragraph[at]) &&
               !(at > start && paragraph[at] == u'<' &&
                 paragraph.find(u'>', at) != std::u16string_view::npos))
            ++at;
        std::u16string_view run = paragraph.substr(start, at - start);
        if (!IsAddress(run)) AddWordsOfRun(run, int32(start), &words);
    }
    return words;
}

WordRange WordAt(std::u16string_view paragraph, int32 offset) {
    for (const WordRange& word : WordsToCheck(paragraph))
        if (offset >= word.start && offset <= word.start + word.length) return word;
    return {};
}
