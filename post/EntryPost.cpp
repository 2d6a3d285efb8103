/*
 * Posts one journal entry from the command line and returns an exit code for the outcome. Run
 * collects the settings, user name, password and text, sends a single request through
 * JournalExchange and sorts the reply into unusable, refused or posted. The settings must be
 * loaded first, because _TakeUser and _Options read fSettings. A collecting step that fails has
 * already reported the reason through _Fail, so Run just stops.
 */
#include "EntryPost.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "CommandBlockManager.h"
#include "CredentialStore.h"
#include "ExchangeAlerts.h"
#include "FindDirectory.h"
#include "JournalExchange.h"
#include "PasswordPrompt.h"
#include "PostEventRequest.h"
#include "ProgramVersion.h"
#include "ReplyVerdict.h"
#include "ResponseBlockManager.h"
#include "SavedMoods.h"
#include "SettingsFile.h"
#include "SettingsHost.h"
#include "SettingsKeys.h"

namespace {

// The whole of a stream; false when reading failed.
bool ReadAll(FILE* stream, std::string* text) {
    char buffer[4096];
    // A terminal's Ctrl+D ends the text once: the end is not asked for again.
    while (feof(stream) == 0 && ferror(stream) == 0)
        text->append(buffer, fread(buffer, 1, sizeof(buffer), stream));
    return ferror(stream) == 0;
}

bool ReadFile(const std::string& path, std::string* text, std::string* reason) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *reason = strerror(errno);
        return false;
    }
    const bool read = ReadAll(file, text);
    // errno is turned into text before fclose, which may overwrite it.
    if (!read) *reason = strerror(errno);
    fclose(file);
    return read;
}

// Completes the sentence that _TakePassword starts, as in "no password for ann: no keyring is
// available; give --password-file".
std::string KeyringReason(status_t status) {
    switch (status) {
        case B_ENTRY_NOT_FOUND:
            return "Quillbeam remembers none (log on with \"Remember Password\" once)";
        case B_UNSUPPORTED:
            return "no keyring is available";
        case B_TIMED_OUT:
            return "the keyring did not answer";
        case B_CANCELED:
            return "the keyring was not opened";
        default:
            return status_description(status);
    }
}

}  // namespace

int EntryPost::Run() {
    std::string user, password, text;
    // The || chain stops at the first failure and fixes the order: the password lookup needs the
    // user name, and the entry's text is read only once both are known.
    if (!_LoadSettings() || !_TakeUser(&user) || !_TakePassword(user, &password) ||
        !_ReadText(&text))
        return kUsageError;

    CommandBlockManager request;
    PostEventRequest::Fill(&request, text.c_str(), fLine.Subject().c_str(),
                           PostEventRequest::LocalNow(), _Options());
    SettingsHost host(fSettings, {user, password});
    std::unique_ptr<char[]> raw(JournalExchange(&host).SendCommand(&request));
    // The host has written the network alert.
    if (raw == nullptr) return kNetworkFailure;

    ResponseBlockManager reply(raw.get());
    const ReplyVerdict verdict(reply);
    // Tested before Refused, so that an unusable reply counts as a network failure and not as the
    // server's refusal.
    if (!verdict.Answered()) {
        fprintf(stderr, "quillbeam-post: %s\n", UnusableReplyText(raw.get()).c_str());
        return kNetworkFailure;
    }
    if (verdict.Refused()) {
        fprintf(stderr, "quillbeam-post: %s\n",
                verdict.ErrorMessage() != nullptr ? verdict.ErrorMessage()
                                                  : "the server refused the entry");
        return kRefused;
    }
    const char* url = reply.GetValue("url", false);
    const char* itemId = reply.GetValue("itemid", false);
    // The url is preferred, then the item id; a reply with neither prints an empty line and still
    // counts as posted.
    printf("%s\n", url != nullptr ? url : itemId != nullptr ? itemId : "");
    return kPosted;
}

bool EntryPost::_LoadSettings() {
    // The profile has to be in place before SettingsFile is built, since it changes what
    // B_USER_SETTINGS_DIRECTORY resolves to.
    if (!fLine.Profile().empty() && set_profile_directory(fLine.Profile().c_str()) != B_OK)
        return _Fail("the profile folder '" + fLine.Profile() + "' cannot be used");
    std::string folder;
    application_folder(kProgramSignature, &folder);
    SettingsFile settings("Settings", folder.c_str(), B_USER_SETTINGS_DIRECTORY);
    // No settings file yet: the defaults, as the program's first start has them.
    if (settings.InitCheck() == B_OK) settings.Load();
    fSettings = settings;
    return true;
}

bool EntryPost::_TakeUser(std::string* user) {
    // A --user value replaces the saved name even when it is empty, and an empty one then fails
    // below.
    if (fLine.User()) {
        *user = *fLine.User();
    } else {
        const char* saved = nullptr;
        if (fSettings.FindString(SettingsKeys::kUsername, &saved) == B_OK && saved != nullptr)
            *user = saved;
    }
    if (!user->empty()) return true;
    return _Fail("no user name: give --user, or log on once in Quillbeam");
}

bool EntryPost::_TakePassword(const std::string& user, std::string* password) {
    std::string reason;
    // A password file is final: when it cannot be read, neither the keyring nor the prompt is
    // tried.
    if (fLine.PasswordFile()) {
        if (!ReadFile(*fLine.PasswordFile(), password, &reason))
            return _Fail("cannot read the password file '" + *fLine.PasswordFile() +
                         "': " + reason);
        // Only the first line counts: "abc\r\nnote" is cut at index 3 to "abc". Without a line
        // break find_first_of gives npos, which erase would reject with an exception, so min turns
        // it into the size and nothing is erased.
        password->erase(std::min(password->find_first_of("\r\n"), password->size()));
        return true;
    }
    const status_t status = CredentialStore(kProgramSignature).Lookup(user.c_str(), password);
    if (status == B_OK) return true;
    // The keyring's status is kept while the prompt is tried, to explain the failure if that
    // yields nothing either.
    if (PasswordPrompt::Ask("Password for " + user + ": ", password)) return true;
    return _Fail("no password for " + user + ": " + KeyringReason(status) +
                 "; give --password-file");
}

bool EntryPost::_ReadText(std::string* text) {
    std::string reason;
    if (fLine.File()) {
        if (ReadFile(*fLine.File(), text, &reason)) return true;
        return _Fail("cannot read '" + *fLine.File() + "': " + reason);
    }
    if (ReadAll(stdin, text)) return true;
    return _Fail(std::string("cannot read standard input: ") + strerror(errno));
}

// A mood the server has sent goes by its id, as the Post Options window's menu sends it; any
// other name goes as text.
PostOptions EntryPost::_Options() const {
    PostOptions options = fLine.Options();
    if (!fLine.Mood()) return options;
    BMessage record;
    if (fSettings.FindMessage(SettingsKeys::kSavedMoods, &record) == B_OK) {
        for (const Mood& mood : SavedMoods(record).Moods()) {
            if (mood.name != *fLine.Mood()) continue;
            // The first saved mood of that name wins, and only moodId is set; moodName keeps what
            // the command line's options gave.
            options.moodId = mood.id;
            return options;
        }
    }
    options.moodName = fLine.Mood();
    return options;
}

bool EntryPost::_Fail(const std::string& message) {
    fprintf(stderr, "quillbeam-post: %s\n", message.c_str());
    return false;
}
