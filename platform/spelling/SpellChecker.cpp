/*
 * Answers spelling requests through a queue of jobs that a single worker thread runs in turn.
 * Callers change settings or post jobs under fMutex; the worker takes a job, lets _Prepare bring
 * in the chosen dictionary if needed, and then calls the reply. The dictionary, its verdict cache
 * and the word lists belong to the worker and are used without the lock, so they may be touched
 * only inside jobs. Listeners, replies and jobs run with fMutex released, because they may call
 * back into methods that lock it.
 */
#include "SpellChecker.h"

#include <algorithm>

#include "BMessage.h"
#include "HunspellDictionary.h"
#include "PersonalDictionary.h"

namespace {

// Verdicts kept per dictionary before the cache starts again: far more than a long entry's
// distinct words, far less than a dictionary's memory.
constexpr size_t kMaxVerdicts = 200000;

}  // namespace

// A waiting request lives here rather than in its job, so that a newer Check can swap the text
// while the job keeps its place in the queue.
struct SpellChecker::PendingCheck {
    std::u16string paragraph;
    std::function<void(SpellCheckResult)> reply;
};

SpellChecker::SpellChecker(const std::vector<std::string>& folders, std::string wordListPath)
    : fDictionaries(FindDictionaries(folders)),
      fPersonal(std::make_unique<PersonalDictionary>(std::move(wordListPath))) {
    fState = fDictionaries.empty() ? SpellingState::kNoDictionaries : SpellingState::kOff;
}

// Once fQuitting is set under the lock, _Post can neither queue a job nor start a worker. The wait
// comes after the lock is released, since the worker needs fMutex to see the flag and to finish
// its current job. Members are destroyed only after that.
SpellChecker::~SpellChecker() {
    thread_id worker;
    {
        std::lock_guard lock(fMutex);
        fQuitting = true;
        fJobs.clear();
        fWaiting.clear();
        worker = fWorker;
    }
    fWake.notify_all();
    if (worker >= 0) {
        status_t result;
        wait_for_thread(worker, &result);
    }
}

void SpellChecker::SetEnabled(bool enabled) {
    {
        std::lock_guard lock(fMutex);
        if (fEnabled == enabled) return;
        fEnabled = enabled;
        _SettleState();
        ++fGeneration;
    }
    // This must stay outside the block above: fMutex is not recursive, and a listener that calls
    // Status() would deadlock.
    _Notify();
}

void SpellChecker::SetLanguage(const std::string& code) {
    {
        std::lock_guard lock(fMutex);
        if (fLanguage == code) return;
        fLanguage = code;
        _SettleState();
        ++fGeneration;
    }
    _Notify();
}

// Having no dictionaries is final, as the list never changes after construction. Otherwise the
// state is worked out afresh: off outranks failed, and failed outranks ready. If "xx" has failed
// and "de_DE" is chosen, the state is waiting until that loads; going back to "xx" shows the
// stored error at once.
void SpellChecker::_SettleState() {
    if (fState == SpellingState::kNoDictionaries) return;
    fError = fLanguage == fFailedLanguage ? fFailedError : "";
    fState = !fEnabled                      ? SpellingState::kOff
             : fLanguage == fFailedLanguage ? SpellingState::kFailed
             : fLanguage == fReadyLanguage  ? SpellingState::kReady
                                            : SpellingState::kWaiting;
}

SpellingStatus SpellChecker::Status() const {
    std::lock_guard lock(fMutex);
    return {fState, fLanguage, fError};
}

std::string SpellChecker::TakeNotice() {
    std::lock_guard lock(fMutex);
    std::string notice = std::move(fNotice);
    // A moved-from string has no specified content, so it is cleared to make the next call return
    // "".
    fNotice.clear();
    return notice;
}

// Waiting and loading count as active, because it is a Check that makes the worker load the
// dictionary.
bool SpellChecker::IsActive() const {
    std::lock_guard lock(fMutex);
    return fEnabled && !fLanguage.empty() && fState != SpellingState::kNoDictionaries &&
           fState != SpellingState::kFailed;
}

uint32 SpellChecker::Generation() const {
    std::lock_guard lock(fMutex);
    return fGeneration;
}

int32 SpellChecker::AddListener(std::function<void()> listener) {
    std::lock_guard lock(fMutex);
    int32 id = fNextListener++;
    fListeners.emplace(id, std::move(listener));
    return id;
}

void SpellChecker::RemoveListener(int32 id) {
    std::lock_guard lock(fMutex);
    fListeners.erase(id);
}

int32 SpellChecker::StartWatching(BMessenger target, uint32 what) {
    return AddListener([target, what] { target.SendMessage(what); });
}

void SpellChecker::_Notify() {
    // Calling copies lets a listener add or remove listeners without a deadlock or a broken
    // iteration. It is also why a removed one may still be called once.
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(fMutex);
        for (const auto& [id, listener] : fListeners) listeners.push_back(listener);
    }
    for (const auto& listener : listeners) listener();
}

void SpellChecker::_Post(std::function<void()> job, bool first) {
    std::lock_guard lock(fMutex);
    if (fQuitting) return;
    if (first)
        fJobs.push_front(std::move(job));
    else
        fJobs.push_back(std::move(job));
    // Testing and setting fWorker under the lock keeps two first callers from starting two
    // threads.
    if (fWorker < 0) {
        fWorker = spawn_thread(_WorkerEntry, "SpellChecker", B_LOW_PRIORITY, this);
        resume_thread(fWorker);
    }
    fWake.notify_one();
}

int32 SpellChecker::_WorkerEntry(void* data) {
    static_cast<SpellChecker*>(data)->_WorkerLoop();
    return B_OK;
}

void SpellChecker::_WorkerLoop() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(fMutex);
            // The condition is tested before sleeping, so a job queued before the worker got here
            // is not missed.
            fWake.wait(lock, [this] { return fQuitting || !fJobs.empty(); });
            if (fQuitting) return;
            job = std::move(fJobs.front());
            fJobs.pop_front();
        }
        job();
    }
}

void SpellChecker::Check(uint64 key, std::u16string paragraph,
                         std::function<void(SpellCheckResult)> reply) {
    {
        std::lock_guard lock(fMutex);
        auto waiting = fWaiting.find(key);
        if (waiting != fWaiting.end()) {
            // The earlier request's reply is dropped without being called; only the newest text
            // for the key gets an answer.
            waiting->second->paragraph = std::move(paragraph);
            waiting->second->reply = std::move(reply);
            return;
        }
        fWaiting.emplace(key, std::make_shared<PendingCheck>(
                                  PendingCheck{std::move(paragraph), std::move(reply)}));
    }
    // The request leaves fWaiting before the slow work starts. A Check with the same key that
    // arrives during that work therefore queues a new job instead of changing the text being read.
    _Post([this, key] {
        std::shared_ptr<PendingCheck> pending;
        {
            std::lock_guard lock(fMutex);
            auto waiting = fWaiting.find(key);
            if (waiting == fWaiting.end()) return;
            pending = waiting->second;
            fWaiting.erase(waiting);
        }
        SpellCheckResult result;
        // The generation is read before the verdicts: a change made meanwhile makes the
        // result older than the caller's, which then asks again.
        result.generation = Generation();
        // When this fails, the reply is still sent, with an empty list. When it loads a
        // dictionary, it raises the generation: a result stamped 5 arrives when the count is
        // already 6 or more, so the caller sees that it is outdated.
        if (_Prepare()) {
            for (const WordRange& word : WordsToCheck(pending->paragraph)) {
                std::u16string text =
                    pending->paragraph.substr(size_t(word.start), size_t(word.length));
                if (!_Knows(text)) result.misspelt.push_back(word);
            }
        }
        pending->reply(std::move(result));
    });
}

void SpellChecker::Suggest(std::u16string word,
                           std::function<void(std::vector<std::u16string>)> reply) {
    // Suggestions go to the front of the queue, ahead of waiting paragraphs; of two that wait, the
    // later one is answered first.
    _Post(
        [this, word = std::move(word), reply = std::move(reply)] {
            std::vector<std::u16string> suggestions;
            if (_Prepare()) suggestions = fDictionary->Suggestions(word, kMaxSuggestions);
            reply(std::move(suggestions));
        },
        true);
}

void SpellChecker::Ignore(std::u16string word) {
    _Post([this, word = std::move(word)] {
        // The word is remembered as well as accepted, because a dictionary loaded later starts
        // without it and gets it from this list in _Prepare.
        fIgnored.push_back(word);
        _Accept(word);
    });
}

void SpellChecker::AddToDictionary(std::u16string word) {
    _Post([this, word = std::move(word)] {
        // Checking may be off, with no dictionary loaded yet. The list must be read first all the
        // same, since Add writes out everything in memory and would otherwise replace the file
        // with this one word.
        if (!fPersonalLoaded) {
            std::string notice;
            fPersonal->Load(&notice);
            fPersonalLoaded = true;
            if (!notice.empty()) {
                std::lock_guard lock(fMutex);
                fNotice = notice;
            }
        }
        fPersonal->Add(word);
        _Accept(word);
    });
}

void SpellChecker::_Accept(const std::u16string& word) {
    if (fDictionary != nullptr) {
        fDictionary->Add(word);
        // The cache may hold a "misspelt" verdict for this word, and accepting it could affect
        // others, so all verdicts go.
        fVerdicts.clear();
    }
    {
        std::lock_guard lock(fMutex);
        ++fGeneration;
    }
    _Notify();
}

bool SpellChecker::_Knows(const std::u16string& word) {
    auto known = fVerdicts.find(word);
    if (known != fVerdicts.end()) return known->second;
    if (fVerdicts.size() >= kMaxVerdicts) fVerdicts.clear();
    bool verdict = fDictionary->Knows(word);
    fVerdicts.emplace(word, verdict);
    return verdict;
}

// Runs in three steps: read the settings under the lock, load without it so that callers are not
// held up, then record the outcome under it. A language already loaded returns at once.
bool SpellChecker::_Prepare() {
    std::string wanted;
    {
        std::lock_guard lock(fMutex);
        if (!fEnabled || fLanguage.empty() || fState == SpellingState::kNoDictionaries)
            return false;
        wanted = fLanguage;
        if (wanted == fLoaded && fDictionary != nullptr) return true;
        // A failed language is not tried again for each paragraph; it stays refused until another
        // language fails and takes its place here.
        if (wanted == fFailedLanguage) return false;
        fState = SpellingState::kLoading;
        fReadyLanguage.clear();
    }
    _Notify();
    // The old dictionary is freed before the new one loads, so the two are never in memory
    // together. Its verdicts do not apply to the new language.
    fDictionary.reset();
    fVerdicts.clear();
    fLoaded.clear();
    std::string error;
    auto info = std::find_if(fDictionaries.begin(), fDictionaries.end(),
                             [&](const DictionaryInfo& each) { return each.code == wanted; });
    if (info != fDictionaries.end())
        fDictionary = HunspellDictionary::Load(*info, &error);
    else
        error = "No dictionary for \"" + wanted + "\" is installed.";
    std::string notice;
    if (fDictionary != nullptr) {
        fLoaded = wanted;
        if (!fPersonalLoaded) {
            fPersonal->Load(&notice);
            fPersonalLoaded = true;
        }
        // The new dictionary object knows none of the user's words, so both lists are added on
        // every load.
        for (const std::u16string& word : fPersonal->Words()) fDictionary->Add(word);
        for (const std::u16string& word : fIgnored) fDictionary->Add(word);
    }
    bool current;
    {
        std::lock_guard lock(fMutex);
        // The settings may have changed during the load. The outcome is filed under wanted,
        // _SettleState judges the language chosen now, and a false return keeps this job from
        // checking text against a dictionary no longer wanted.
        current = fLanguage == wanted && fEnabled;
        if (fDictionary == nullptr) {
            fFailedLanguage = wanted;
            fFailedError = error;
        } else {
            fReadyLanguage = wanted;
        }
        _SettleState();
        if (!notice.empty()) fNotice = notice;
        ++fGeneration;
    }
    _Notify();
    return fDictionary != nullptr && current;
}
