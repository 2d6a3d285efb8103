// Spell checking for the text views: which words of a paragraph are misspelt, suggestions for
// one, and the words to accept (for this run, or for good in the personal word list). One
// worker thread, "SpellChecker", started by the first request, loads the dictionary of the
// chosen language the first time a text needs it and answers every request; nothing here loads
// a dictionary on the caller's thread. Any thread calls any method; replies run on the worker,
// so a GUI caller hands them on to its own thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "BMessenger.h"
#include "InstalledDictionaries.h"
#include "OS.h"
#include "WordRules.h"

class HunspellDictionary;
class PersonalDictionary;

struct SpellCheckResult {
    uint32 generation = 0;
    std::vector<WordRange> misspelt;
};

enum class SpellingState {
    kNoDictionaries,  // none installed: nothing is checked, and that is no error
    kOff,             // switched off in the settings
    kWaiting,         // on; the dictionary loads with the first text that needs it
    kLoading,
    kReady,
    kFailed,  // the chosen dictionary could not be loaded; checking stays off
};

struct SpellingStatus {
    SpellingState state = SpellingState::kNoDictionaries;
    std::string language;  // the code of the chosen dictionary
    std::string error;     // kFailed: why
};

class SpellChecker {
public:
    static constexpr size_t kMaxSuggestions = 8;

    // Dictionaries come from folders (read now: names only), the personal word list from
    // wordListPath ("" keeps added words for this run only). Checking starts off.
    SpellChecker(const std::vector<std::string>& folders, std::string wordListPath);
    // Ends the worker after the request it is answering; replies not yet sent are dropped.
    ~SpellChecker();

    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    const std::vector<DictionaryInfo>& Dictionaries() const { return fDictionaries; }
    void SetEnabled(bool enabled);
    // A code of Dictionaries(); another code is a dictionary that fails to load.
    void SetLanguage(const std::string& code);
    SpellingStatus Status() const;
    // A sentence for the user about the personal word list (set aside as damaged), once: the
    // first call after it was found returns it, every other call "".
    std::string TakeNotice();
    // True while words are being checked or about to be (on, with a dictionary to load).
    bool IsActive() const;
    // Grows with every change that can turn a word's verdict: another language, checking on or
    // off, a dictionary loaded, a word accepted. A result carries the one it was made under.
    uint32 Generation() const;

    // Runs listener on the thread that made a change (the worker for loads and accepted
    // words) whenever Generation() or Status() changes, until it is removed; a call already
    // under way may still end after RemoveListener returns.
    int32 AddListener(std::function<void()> listener);
    void RemoveListener(int32 id);
    // Posts what to target on every change, as a listener.
    int32 StartWatching(BMessenger target, uint32 what);

    // Finds the misspelt words of one paragraph. A later Check with the same key that comes
    // while this one still waits takes its place: a text view asks for a paragraph's newest
    // text only. Inactive, the reply has no words.
    void Check(uint64 key, std::u16string paragraph, std::function<void(SpellCheckResult)> reply);
    // Up to kMaxSuggestions replacements for word, the likeliest first; none when inactive.
    void Suggest(std::u16string word, std::function<void(std::vector<std::u16string>)> reply);
    // Accepts word until the program ends.
    void Ignore(std::u16string word);
    // Accepts word in every language from now on, written to the personal word list.
    void AddToDictionary(std::u16string word);

private:
    struct PendingCheck;

    static int32 _WorkerEntry(void* data);
    void _WorkerLoop();
    void _Post(std::function<void()> job, bool first = false);
    void _Notify();
    // Sets fState and fError from the settings and what the worker found; fMutex held.
    void _SettleState();
    // Worker thread: loads the chosen dictionary when it is not the one loaded; false when
    // there is none to check with.
    bool _Prepare();
    bool _Knows(const std::u16string& word);
    void _Accept(const std::u16string& word);

    const std::vector<DictionaryInfo> fDictionaries;

    mutable std::mutex fMutex;
    std::condition_variable fWake;
    std::deque<std::function<void()>> fJobs;                   // guarded by fMutex
    std::map<uint64, std::shared_ptr<PendingCheck>> fWaiting;  // guarded by fMutex
    std::map<int32, std::function<void()>> fListeners;         // guarded by fMutex
    int32 fNextListener = 1;                                   // guarded by fMutex
    bool fEnabled = false;                                     // guarded by fMutex
    std::string fLanguage;                                     // guarded by fMutex
    SpellingState fState = SpellingState::kNoDictionaries;     // guarded by fMutex
    std::string fError;                                        // guarded by fMutex
    std::string fNotice;                                       // guarded by fMutex
    std::string fFailedLanguage;                               // guarded by fMutex
    std::string fFailedError;                                  // guarded by fMutex
    std::string fReadyLanguage;  // loaded by the worker            guarded by fMutex
    uint32 fGeneration = 1;      // guarded by fMutex
    bool fQuitting = false;      // guarded by fMutex
    thread_id fWorker = -1;      // guarded by fMutex

    // The worker's own.
    std::unique_ptr<PersonalDictionary> fPersonal;
    bool fPersonalLoaded = false;
    std::vector<std::u16string> fIgnored;
    std::unique_ptr<HunspellDictionary> fDictionary;
    std::string fLoaded;  // the code of fDictionary
    std::unordered_map<std::u16string, bool> fVerdicts;
};
