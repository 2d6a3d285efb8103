/*
 * Runs SpellChecker, WordAt, DefaultDictionary and DictionaryFolders against the installed English
 * dictionary and small files written on the spot. Results come back through callbacks, so two
 * helpers turn a check or a suggestion request into a blocking call that returns UTF-8 words. A
 * dictionary loads when a check first needs it, which is why tests make a check before they look
 * at the state or files it leaves behind. Word lists and made-up dictionaries live in scratch
 * folders that are emptied before use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <future>

#include "FileBytes.h"
#include "InstalledDictionaries.h"
#include "PersonalDictionary.h"
#include "SpellChecker.h"
#include "TestDirectories.h"

namespace {

// The expectations on English words need en_US.aff and en_US.dic in this folder.
const std::vector<std::string> kSystemFolders = {"/usr/share/hunspell"};

// Word ranges count UTF-16 units, so text must be converted before it is cut by them; in UTF-8 an
// accented letter would shift the offsets after it.
std::u16string U16(const std::string& text) {
    return QString::fromStdString(text).toStdU16String();
}

std::string U8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

// Checks one paragraph and blocks until the reply comes. The callback refers to locals, which is
// sound because get() waits for it before the function returns. There is no timeout, so a checker
// that drops a request hangs the test. "Teh quick brwn fox" gives the ranges {0, 3} and {10, 4},
// cut out as "Teh" and "brwn".
std::vector<std::string> Misspelt(SpellChecker& checker, const std::string& paragraph) {
    std::promise<SpellCheckResult> reply;
    std::u16string text = U16(paragraph);
    checker.Check(1, text, [&](SpellCheckResult result) { reply.set_value(std::move(result)); });
    std::vector<std::string> words;
    // Binding the loop to the member keeps the whole temporary result alive until the loop ends.
    for (const WordRange& word : reply.get_future().get().misspelt)
        words.push_back(U8(text.substr(size_t(word.start), size_t(word.length))));
    return words;
}

std::vector<std::string> Suggestions(SpellChecker& checker, const std::string& word) {
    std::promise<std::vector<std::u16string>> reply;
    checker.Suggest(U16(word),
                    [&](std::vector<std::u16string> found) { reply.set_value(std::move(found)); });
    std::vector<std::string> words;
    for (const std::u16string& each : reply.get_future().get()) words.push_back(U8(each));
    return words;
}

// A folder of its own per test, below the test process's home.
std::string Folder(const std::string& name) {
    std::string path = TestDirectories::Current().Root() + "/" + name;
    // Clears what an earlier run or loop pass left. The damaged-list test asks for the same folder
    // once per case and would otherwise find the previous case's set-aside file.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

// The temporary stream closes at the end of the statement, so the bytes are in the file when this
// returns. Writing a std::string keeps embedded NULs.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Returns without waiting for the dictionary. The language is set before checking is switched on;
// the language-switching test does it the other way round, and both orders must work.
std::unique_ptr<SpellChecker> EnglishChecker(const std::string& wordList = "") {
    auto checker = std::make_unique<SpellChecker>(kSystemFolders, wordList);
    checker->SetLanguage("en_US");
    checker->SetEnabled(true);
    return checker;
}

struct WordRuleCase {
    const char* paragraph;
    std::vector<std::string> misspelt;
};

}  // namespace

TEST(SpellChecker, WordRulesAgainstTheEnglishDictionary) {
    // Expected words stand in text order. Tags are skipped with their attributes, but a "<" that
    // is never closed hides nothing, so "wrds" is still found. Addresses, words with digits,
    // entities such as "&nbsp;" and words in Hebrew or Arabic script are passed over, while a
    // hyphen splits a word in two.
    const WordRuleCase cases[] = {
        {"Teh quick brwn fox", {"Teh", "brwn"}},
        {"<a href=\"http://exampel.com/pgae\">a lnik</a> <b class=\"wrng\">bold</b>", {"lnik"}},
        {"<unclosed wrds", {"wrds"}},
        {"see https://wrng.exmple.org/pth or www.exmple.com now", {}},
        {"mail jhon.doe@exmaple.com today", {}},
        {"abc123 x86 2nd 4ever", {}},
        {"it's the dog's bone, don't", {}},
        {"it\u2019s \u2018quoted\u2019 wrods 'aloud'", {"wrods"}},
        // en_US spells these without accents; the words are still found whole.
        {"naïve café résumé", {"naïve", "café", "résumé"}},
        {"well-knwn", {"knwn"}},
        {"fish &amp; chips&nbsp;", {}},
        {"\u05e9\u05dc\u05d5\u05dd world \u0645\u0631\u062d\u0628\u0627", {}},
        {"\u05e9\u05dc\u05d5\u05dd wrld", {"wrld"}},
        {"", {}},
    };
    auto checker = EnglishChecker();
    for (const WordRuleCase& test : cases)
        EXPECT_EQ(Misspelt(*checker, test.paragraph), test.misspelt) << test.paragraph;
}

TEST(SpellChecker, WordAtFindsTheWordAroundAnOffset) {
    // "twoo" covers units 7 to 10 and "thre" 16 to 19. Offset 20 is the end of the text and still
    // belongs to the word that stops there; offset 5 lies inside the tag and gives an empty range.
    std::u16string text = u"one <b>twoo</b> thre";
    EXPECT_EQ(WordAt(text, 8), (WordRange{7, 4}));
    EXPECT_EQ(WordAt(text, 20), (WordRange{16, 4}));
    EXPECT_EQ(WordAt(text, 5).length, 0);
}

TEST(SpellChecker, SuggestsAtMostEightLikeliestFirst) {
    auto checker = EnglishChecker();
    std::vector<std::string> forTeh = Suggestions(*checker, "Teh");
    // Hunspell's own order has "The" twelfth.
    ASSERT_FALSE(forTeh.empty());
    EXPECT_EQ(forTeh.front(), "The");
    std::vector<std::string> forBrwn = Suggestions(*checker, "brwn");
    // Its presence is what counts here, not its rank.
    EXPECT_NE(std::find(forBrwn.begin(), forBrwn.end(), "brown"), forBrwn.end());
    EXPECT_LE(Suggestions(*checker, "aaaaeeeiii").size(), SpellChecker::kMaxSuggestions);
    // A disabled checker must still call back, with an empty list, or the helper would wait
    // forever.
    checker->SetEnabled(false);
    EXPECT_TRUE(Suggestions(*checker, "Teh").empty());
}

TEST(SpellChecker, IgnoreLastsForTheRunOnly) {
    auto checker = EnglishChecker();
    // Shows first that the word is reported, so the empty result below can be credited to Ignore.
    ASSERT_EQ(Misspelt(*checker, "brwn fox"), std::vector<std::string>{"brwn"});
    // The number has to rise on Ignore because the same text now gives another result.
    uint32 before = checker->Generation();
    checker->Ignore(u"brwn");
    EXPECT_TRUE(Misspelt(*checker, "brwn fox").empty());
    EXPECT_GT(checker->Generation(), before);
    // The first checker is still alive, so this also shows that ignored words belong to one
    // checker and not to the process.
    auto next = EnglishChecker();
    EXPECT_EQ(Misspelt(*next, "brwn"), std::vector<std::string>{"brwn"});
}

TEST(SpellChecker, AddedWordsSurviveARestartInEveryLanguage) {
    // Only the "added" folder exists so far; the checker has to create the two folders below it.
    std::string list = Folder("added") + "/x-ZVK/Quillbeam-Client/Dictionary";
    {
        auto checker = EnglishChecker(list);
        ASSERT_EQ(Misspelt(*checker, "Zorblat"), std::vector<std::string>{"Zorblat"});
        checker->AddToDictionary(u"Zorblat");
        checker->AddToDictionary(u"Ünterwörd");
        EXPECT_TRUE(Misspelt(*checker, "Zorblat Ünterwörd").empty());
    }
    // One word per line in UTF-8, in the order added, with a newline after the last too.
    EXPECT_EQ(FileBytes(list), "Zorblat\nÜnterwörd\n");
    struct stat info;
    ASSERT_EQ(stat(list.c_str(), &info), 0);
    // Readable and writable by the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto checker = EnglishChecker(list);
    EXPECT_TRUE(Misspelt(*checker, "Zorblat Ünterwörd").empty());
    // A sound list gives no notice.
    EXPECT_EQ(checker->TakeNotice(), "");
}

TEST(SpellChecker, ADamagedOrHugeWordListIsSetAsideAndReportedOnce) {
    // Each make function writes its bad list at the path it is given. The NUL case passes the
    // length 6, since a plain C string would end after "go".
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"not UTF-8", [](const std::string& path) { WriteFile(path, "good\n\xff\xfe bad\n"); }},
        {"a NUL", [](const std::string& path) { WriteFile(path, std::string("go\0od\n", 6)); }},
        {"an over-long line",
         [](const std::string& path) { WriteFile(path, std::string(300, 'a')); }},
        {"over 16 MiB",
         [](const std::string& path) {
             WriteFile(path, "good\n");
             // Grows the file with zero bytes to one byte over the limit, without writing 16 MiB.
             // A failed ASSERT leaves just this lambda.
             ASSERT_EQ(truncate(path.c_str(), PersonalDictionary::kMaxSize + 1), 0);
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string folder = Folder("damaged");
        std::string list = folder + "/Dictionary";
        test.make(list);
        // Read now, because the checker moves the file away.
        std::string bytes = FileBytes(list);
        auto checker = EnglishChecker(list);
        // The reply also marks the point where the list has been dealt with, so the file checks
        // below need no wait. English checking goes on despite the bad list.
        EXPECT_EQ(Misspelt(*checker, "Teh good"), std::vector<std::string>{"Teh"});
        EXPECT_FALSE(std::filesystem::exists(list));
        EXPECT_EQ(FileBytes(folder + "/Dictionary.damaged"), bytes);
        EXPECT_NE(checker->TakeNotice().find("Dictionary.damaged"), std::string::npos);
        // Taking the notice clears it.
        EXPECT_EQ(checker->TakeNotice(), "");
        // A new list starts beside the one set aside.
        checker->AddToDictionary(u"Zorblat");
        EXPECT_TRUE(Misspelt(*checker, "Zorblat").empty());
        // Nothing is carried over from the damaged file, not even its readable "good" line.
        EXPECT_EQ(FileBytes(list), "Zorblat\n");
    }
}

TEST(SpellChecker, SwitchesLanguagesAndReportsADictionaryThatFailsToLoad) {
    std::string folder = Folder("dictionaries");
    // Links bring in en_US alone, so the listing does not depend on what else is installed.
    std::filesystem::create_symlink("/usr/share/hunspell/en_US.aff", folder + "/en_US.aff");
    std::filesystem::create_symlink("/usr/share/hunspell/en_US.dic", folder + "/en_US.dic");
    WriteFile(folder + "/fr_FR.aff", "SET UTF-8\nTRY esaitnrulodcpmvqfbghjxyzèéêàç\n");
    WriteFile(folder + "/fr_FR.dic", "3\nbonjour\nmonde\nété\n");
    WriteFile(folder + "/de_DE.aff", "SET UTF-8\n");
    // A .dic file has to begin with its word count. Both German files exist, so the language is
    // listed and fails when it is loaded.
    WriteFile(folder + "/de_DE.dic", "no count here\nHallo\n");
    // Has no .aff file beside it and must not be listed.
    WriteFile(folder + "/hyph_en_US.dic", "");
    SpellChecker checker({folder}, "");
    std::vector<std::pair<std::string, std::string>> listed;
    for (const DictionaryInfo& info : checker.Dictionaries())
        listed.emplace_back(info.code, info.name);
    // The order is by name: by code, de_DE would come first.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                          {"en_US", "English (United States)"},
                          {"fr_FR", "French (France)"},
                          {"de_DE", "German (Germany)"}}));

    std::vector<SpellingState> seen;
    // Notifications may come from another thread while the test reads the list.
    std::mutex seenMutex;
    // The listener asks for the status from inside the notification, so Status must be callable
    // there.
    checker.AddListener([&] {
        std::lock_guard lock(seenMutex);
        seen.push_back(checker.Status().state);
    });
    EXPECT_EQ(checker.Status().state, SpellingState::kOff);
    checker.SetEnabled(true);
    checker.SetLanguage("en_US");
    // Choosing a language does not load it; the check below does, and the state is then kReady.
    EXPECT_EQ(checker.Status().state, SpellingState::kWaiting);
    EXPECT_EQ(Misspelt(checker, "hello bonjour"), std::vector<std::string>{"bonjour"});
    EXPECT_EQ(checker.Status().state, SpellingState::kReady);
    checker.SetLanguage("fr_FR");
    EXPECT_EQ(Misspelt(checker, "hello bonjour été"), std::vector<std::string>{"hello"});

    checker.SetLanguage("de_DE");
    // Still active, because the failure is not known until a check tries to load the dictionary.
    EXPECT_TRUE(checker.IsActive());
    // A failed load answers with no misspelt words instead of leaving the request open.
    EXPECT_TRUE(Misspelt(checker, "Teh Hallo").empty());
    SpellingStatus failed = checker.Status();
    EXPECT_EQ(failed.state, SpellingState::kFailed);
    EXPECT_EQ(failed.error, "The dictionary \"German (Germany)\" could not be loaded.");
    EXPECT_FALSE(checker.IsActive());
    {
        std::lock_guard lock(seenMutex);
        EXPECT_NE(std::find(seen.begin(), seen.end(), SpellingState::kLoading), seen.end());
        EXPECT_EQ(seen.back(), SpellingState::kFailed);
    }
    // Back to a dictionary that loads: checking resumes.
    checker.SetLanguage("en_US");
    EXPECT_EQ(Misspelt(checker, "Teh"), std::vector<std::string>{"Teh"});
}

TEST(SpellChecker, WithoutDictionariesNothingIsCheckedAndNothingFails) {
    std::string empty = Folder("none");
    SpellChecker checker({empty}, "");
    EXPECT_TRUE(checker.Dictionaries().empty());
    checker.SetEnabled(true);
    // With nothing installed there is no code to choose, and SetLanguage has to accept that.
    checker.SetLanguage(DefaultDictionary(checker.Dictionaries(), "en_US.UTF-8"));
    // A state apart from kFailed: having no dictionaries is not an error and has no message.
    EXPECT_EQ(checker.Status().state, SpellingState::kNoDictionaries);
    EXPECT_EQ(checker.Status().error, "");
    EXPECT_FALSE(checker.IsActive());
    EXPECT_TRUE(Misspelt(checker, "Teh brwn").empty());
}

TEST(SpellChecker, DefaultLanguageFollowsTheLocale) {
    std::vector<DictionaryInfo> installed = {{"de_AT", "German (Austria)", "", ""},
                                             {"en_GB", "English (United Kingdom)", "", ""},
                                             {"en_US", "English (United States)", "", ""}};
    // An exact match wins, then the first entry of the same language, then the first entry of the
    // list. So en_AU gets en_GB, which stands before en_US, and fr_FR gets de_AT. An unset locale
    // is passed as null.
    const struct {
        const char* locale;
        const char* expected;
    } cases[] = {{"en_US.UTF-8", "en_US"}, {"en_AU.UTF-8", "en_GB"}, {"de_DE@euro", "de_AT"},
                 {"fr_FR.UTF-8", "de_AT"}, {"C", "de_AT"},           {nullptr, "de_AT"}};
    for (const auto& test : cases)
        EXPECT_EQ(DefaultDictionary(installed, test.locale), test.expected)
            << (test.locale ? test.locale : "(unset)");
    EXPECT_EQ(DefaultDictionary({}, "en_US"), "");
}

TEST(SpellChecker, DictionaryPathComesFromDicpath) {
    // The empty entry between the two colons is dropped.
    setenv("DICPATH", "/one::/two", 1);
    EXPECT_EQ(DictionaryFolders(), (std::vector<std::string>{"/one", "/two"}));
    // Set but empty means no folders at all, unlike unset, which brings back the system folders.
    setenv("DICPATH", "", 1);
    EXPECT_TRUE(DictionaryFolders().empty());
    unsetenv("DICPATH");
    EXPECT_EQ(DictionaryFolders().front(), "/usr/share/hunspell");
}
