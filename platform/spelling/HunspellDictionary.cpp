/*
 * Checks and loads a Hunspell dictionary and puts UTF-16 words to it. Load settles the encoding
 * and the main script from the .aff file before it builds the Hunspell object, and the other
 * methods rely on both. Words pass through _Encode on their way in; suggestions come back through
 * _Decode and are ranked anew by Distance.
 */
#include "HunspellDictionary.h"

#include <QChar>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <hunspell/hunspell.hxx>
#include <map>

namespace {

// The encoding ("SET") and the letters tried in suggestions ("TRY") of an .aff file; false when
// the file cannot be read.
bool ReadAffixHeader(const std::string& path, std::string* encoding, std::string* tryLetters) {
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    // Without a SET line in the first 5000 lines the caller's default encoding stays; of several,
    // the last counts.
    for (int lines = 0; lines < 5000 && std::getline(file, line); ++lines) {
        if (line.starts_with("SET ")) *encoding = line.substr(4);
        if (line.starts_with("TRY ")) *tryLetters = line.substr(4);
        // Files with Windows line ends leave "UTF-8\r" here, which would not be recognised as an
        // encoding. The TRY line needs no such trimming, since Load counts only its letters.
        while (!encoding->empty() && (encoding->back() == '\r' || encoding->back() == ' '))
            encoding->pop_back();
    }
    return true;
}

// The .dic file starts with the number of its words.
bool HasWordCount(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line)) return false;
    char* end = nullptr;
    long count = strtol(line.c_str(), &end, 10);
    // An unmoved end means that no number was read: "hello" fails, while "0" and "120 words" pass.
    return end != line.c_str() && count >= 0;
}

// How far a suggestion is from what was typed, in edits of the letters regardless of case: two
// neighbours swapped, the commonest slip in typing, count half an edit; a split into two words
// and a changed capital add to it. Hunspell orders its suggestions by its own measures, which
// put "Te" and "Eh" before "The" for "Teh".
double Distance(const QString& typed, const QString& suggestion) {
    const QString a = typed.toCaseFolded();
    const QString b = suggestion.toCaseFolded();
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // d[i][j] is the cost of turning the first i letters of a into the first j of b; the first row
    // and column are pure insertions and deletions.
    std::vector<std::vector<double>> d(size_t(n + 1), std::vector<double>(size_t(m + 1)));
    for (qsizetype i = 0; i <= n; ++i) d[size_t(i)][0] = double(i);
    for (qsizetype j = 0; j <= m; ++j) d[0][size_t(j)] = double(j);
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j) {
            double& here = d[size_t(i)][size_t(j)];
            here = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                             d[size_t(i - 1)][size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // For "Teh" this gives "The" 0.5, while "Te" and "Eh" each need a deletion and get 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                here = std::min(here, d[size_t(i - 2)][size_t(j - 2)] + 0.5);
        }
    double distance = d[size_t(n)][size_t(m)];
    // The space already cost an insertion, so "alot" to "a lot" comes to 2.
    if (suggestion.contains(u' ') && !typed.contains(u' ')) distance += 1;
    auto capitals = [](const QString& text) {
        return std::count_if(text.begin(), text.end(), [](QChar c) { return c.isUpper(); });
    };
    // Compares how many capitals there are, not where: "teh" to "The" is 0.5 + 0.25, but "tHe" to
    // "The" stays 0.
    if (capitals(typed) != capitals(suggestion)) distance += 0.25;
    return distance;
}

}  // namespace

// Defined here because the header only declares Hunspell, and unique_ptr needs the whole type to
// delete it.
HunspellDictionary::~HunspellDictionary() = default;

std::unique_ptr<HunspellDictionary> HunspellDictionary::Load(const DictionaryInfo& info,
                                                             std::string* error) {
    // What Hunspell itself assumes for an .aff file without a SET line.
    std::string encoding = "ISO8859-1";
    std::string tryLetters;
    if (!ReadAffixHeader(info.affPath, &encoding, &tryLetters) || !HasWordCount(info.dicPath)) {
        *error = "The dictionary \"" + info.name + "\" could not be loaded.";
        return nullptr;
    }
    std::unique_ptr<HunspellDictionary> dictionary(new HunspellDictionary);
    dictionary->fUtf8 = encoding == "UTF-8" || encoding == "utf-8";
    dictionary->fEncoding = encoding;
    // _Encode and _Decode make a converter on each call without checking it, so an unknown name
    // has to be caught here.
    if (!dictionary->fUtf8 && !QStringEncoder(encoding.c_str()).isValid()) {
        *error = "The dictionary \"" + info.name + "\" uses an unknown encoding.";
        return nullptr;
    }
    // _Decode reads fUtf8 and fEncoding, which must be set by now.
    QString letters = QString::fromStdU16String(dictionary->_Decode(tryLetters));
    std::map<int, int> scripts;
    for (QChar c : letters)
        if (c.isLetter()) ++scripts[c.script()];
    int most = 0;
    // The script with the most letters wins, and at a tie the one with the lower number, as the
    // map is sorted. Without letters in a TRY line fScript stays 0, and _InScript then accepts
    // every word.
    for (auto [script, count] : scripts)
        if (count > most) {
            most = count;
            dictionary->fScript = script;
        }
    dictionary->fHunspell = std::make_unique<Hunspell>(info.affPath.c_str(), info.dicPath.c_str());
    return dictionary;
}

bool HunspellDictionary::_Encode(std::u16string_view word, std::string* encoded) const {
    QString text = QString::fromUtf16(word.data(), qsizetype(word.size()));
    if (fUtf8) {
        *encoded = text.toStdString();
        return true;
    }
    // A new encoder for each word, so that the error state of one does not carry over to the next.
    // On false, encoded may already have been written and is not to be used.
    QStringEncoder encoder(fEncoding.c_str());
    QByteArray bytes = encoder.encode(text);
    *encoded = bytes.toStdString();
    return !encoder.hasError();
}

std::u16string HunspellDictionary::_Decode(const std::string& encoded) const {
    if (fUtf8) return QString::fromStdString(encoded).toStdU16String();
    QStringDecoder decoder(fEncoding.c_str());
    return QString(decoder.decode(QByteArrayView(encoded.data(), qsizetype(encoded.size()))))
        .toStdU16String();
}

// One letter of the script is enough, so a word of mixed scripts is still looked up. A word
// without letters, such as "123", is not, and Knows then lets it pass.
bool HunspellDictionary::_InScript(std::u16string_view word) const {
    if (fScript == 0) return true;
    for (char16_t c : word)
        if (QChar(c).isLetter() && QChar(c).script() == fScript) return true;
    return false;
}

bool HunspellDictionary::Knows(std::u16string_view word) {
    if (!_InScript(word)) return true;
    std::string encoded;
    // A word the dictionary's encoding cannot hold is none of its words.
    if (!_Encode(word, &encoded)) return false;
    return fHunspell->spell(encoded);
}

std::vector<std::u16string> HunspellDictionary::Suggestions(std::u16string_view word, size_t most) {
    std::string encoded;
    if (!_Encode(word, &encoded)) return {};
    const QString typed = QString::fromUtf16(word.data(), qsizetype(word.size()));
    std::vector<std::pair<double, std::u16string>> ranked;
    for (const std::string& suggestion : fHunspell->suggest(encoded)) {
        std::u16string decoded = _Decode(suggestion);
        // std::move is only a cast here: the string moves inside emplace_back, after Distance has
        // returned.
        ranked.emplace_back(Distance(typed, QString::fromStdU16String(decoded)),
                            std::move(decoded));
    }
    // Stable, so that suggestions at equal distance keep Hunspell's order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::u16string> suggestions;
    for (auto& [distance, suggestion] : ranked) {
        // Cut only after ranking, since the nearest word may come last in Hunspell's list.
        if (suggestions.size() == most) break;
        suggestions.push_back(std::move(suggestion));
    }
    return suggestions;
}

void HunspellDictionary::Add(std::u16string_view word) {
    std::string encoded;
    // A word that the encoding cannot hold is dropped silently, and Knows goes on rejecting it if
    // it is in the dictionary's script.
    if (_Encode(word, &encoded)) fHunspell->add(encoded);
}
