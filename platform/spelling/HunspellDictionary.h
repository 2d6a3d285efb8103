// One loaded dictionary: words looked up, suggestions made and words added for this run. Not
// thread-safe: SpellChecker's worker thread alone uses it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "InstalledDictionaries.h"

class Hunspell;

class HunspellDictionary {
public:
    ~HunspellDictionary();

    // Loads the dictionary's files; null, with error set to a sentence for the user, when they
    // cannot be read or are not a dictionary.
    static std::unique_ptr<HunspellDictionary> Load(const DictionaryInfo& info, std::string* error);

    // True for a correct word, and for a word written in another script than the
    // dictionary's, which it cannot judge.
    bool Knows(std::u16string_view word);
    std::vector<std::u16string> Suggestions(std::u16string_view word, size_t most);
    // The word counts as correct from now on, with the case variants the dictionary allows.
    void Add(std::u16string_view word);

private:
    HunspellDictionary() = default;

    bool _Encode(std::u16string_view word, std::string* encoded) const;
    std::u16string _Decode(const std::string& encoded) const;
    bool _InScript(std::u16string_view word) const;

    std::unique_ptr<Hunspell> fHunspell;
    bool fUtf8 = true;
    std::string fEncoding;
    int fScript = 0;  // QChar::Script of most letters of the dictionary's TRY line
};
