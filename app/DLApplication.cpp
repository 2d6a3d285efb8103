#include "DLApplication.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "AppDefs.h"
#include "AppResources.h"
#include "ApplicationIcon.h"
#include "ArchiveLocation.h"
#include "BAlert.h"
#include "BAutolock.h"
#include "BBitmap.h"
#include "BCheckBox.h"
#include "BMessenger.h"
#include "BPath.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "BTranslationUtils.h"
#include "BubbleHelper.h"
#include "CommandBlockManager.h"
#include "CreateDirectory.h"
#include "CredentialStore.h"
#include "DLAboutWindow.h"
#include "DLAccount.h"
#include "DLArchiveWindow.h"
#include "DLEventEditor.h"
#include "DLLoginWindow.h"
#include "DLPostOptionsWindow.h"
#include "DLProtocolHost.h"
#include "DLSettings.h"
#include "DLSettingsViewNetwork.h"
#include "DLViewFriends.h"
#include "DLViewHistory.h"
#include "DLWriter.h"
#include "DesktopNotifier.h"
#include "DraftKeeper.h"
#include "EntrySettingsMessage.h"
#include "ExchangeAlerts.h"
#include "ExchangeUnderWay.h"
#include "FindDirectory.h"
#include "FriendListItem.h"
#include "FriendsCheck.h"
#include "GuiThread.h"
#include "JournalArchive.h"
#include "JournalExchange.h"
#include "LoginRequest.h"
#include "MessageCodes.h"
#include "PostEventRequest.h"
#include "PostOptionLimits.h"
#include "PostedArchiveEntry.h"
#include "ProgramVersion.h"
#include "ProxyPassword.h"
#include "QuitSignals.h"
#include "ReplyVerdict.h"
#include "ResponseBlockManager.h"
#include "SavedMoods.h"
#include "ScreenSaver.h"
#include "ServerAlerts.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"
#include "SettingsStartup.h"
#include "SettingsValues.h"
#include "SpellChecker.h"
#include "TagCompleter.h"
#include "UserName.h"
#include "WebBrowser.h"
#include "WindowPlacement.h"
#include "WorkerSender.h"

namespace {

constexpr const char* kSignature = kProgramSignature;

constexpr const char* kUsernameKey = SettingsKeys::kUsername;
constexpr char kSavePasswordKey[] = "save_password";
constexpr char kPasswordKey[] = "password";
constexpr const char* kSavedMoodsKey = SettingsKeys::kSavedMoods;
constexpr char kAutoformatKey[] = "autoformat";
// The quit only ever removes a remembered password, and never waits longer than this for it.
constexpr std::chrono::milliseconds kQuitKeyringLimit{2000};
// The longest the end waits for workers still running; one that takes longer holds what it uses.
constexpr std::chrono::milliseconds kWorkersEndLimit{500};
constexpr char kDraftsFolderName[] = "Drafts";
constexpr char kArchivesFolderName[] = "Archives";
// The personal word list of the spell checker, shared by every language.
constexpr char kWordListName[] = "Dictionary";
constexpr char kDraftLostAtQuit[] = " If you quit now, the latest changes to your entry are lost.";
constexpr char kQuitAnyway[] = "Quit Anyway";
constexpr char kDontQuit[] = "Don't Quit";
constexpr char kPromptDismissedText[] =
    "The password was not remembered: the keyring prompt was dismissed.";
constexpr char kCannotDeleteNote[] =
    " This row cannot be deleted from here: the request would not carry it as one name.";
// How long the friends check waits for the screen saver's answer before it asks anyway.
constexpr bigtime_t kScreenSaverTimeout = 500'000;
// The program's icon as the desktop's icon theme names it (the desktop entry's "Icon").
constexpr char kIconName[] = "quillbeam";

const char* TextOrNone(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

// Copies the message's string field into the option when present; an absent field keeps it.
void TakeOption(BMessage* message, const char* field, size_t limit,
                std::optional<std::string>* option) {
    const char* value = nullptr;
    if (message->FindString(field, &value) == B_OK && value != nullptr)
        *option = CutToCharacterBoundary(value, limit);
}

std::optional<std::string> CutOption(const std::optional<std::string>& value, size_t limit) {
    if (!value) return std::nullopt;
    return CutToCharacterBoundary(value->c_str(), limit);
}

void AddOption(BMessage* message, const char* field, const std::optional<std::string>& value) {
    if (value) message->AddString(field, *value);
}

constexpr char kNoUserNameText[] = "Type your user name to log on.";
constexpr char kNoPasswordText[] = "Type your password to log on.";
constexpr char kNoAccountNameText[] = "The server accepted the log-on but sent no account name.";
constexpr char kNothingToPostNote[] = "Nothing was posted: the subject and the entry are empty.";
constexpr char kPostedNote[] = "Posted.";
constexpr char kBackdateQuestion[] =
    "This entry is dated in the past. A journal takes an entry older than its latest one only "
    "when it is backdated, which also keeps it off friends' pages. Backdate it?";
constexpr char kBackdateCancel[] = "Cancel";
constexpr char kBackdateNot[] = "Send As Dated";
constexpr char kBackdateYes[] = "Backdate";
constexpr char kPostedLinkNote[] = "Posted: ";

// What the writer's note line says while drafts cannot be written; "" once they can again.
const char* DraftFailureNote(status_t status) {
    switch (status) {
        case B_OK:
            return "";
        case B_DEVICE_FULL:
            return "The draft cannot be saved: the disk is full.";
        case B_PERMISSION_DENIED:
        case B_READ_ONLY_DEVICE:
        case B_NOT_ALLOWED:
            return "The draft cannot be saved: its folder cannot be written.";
        default:
            return "The draft cannot be saved.";
    }
}

}  // namespace

DLApplication::DLApplication()
    : BApplication(kSignature, B_SINGLE_LAUNCH),
      fBubbleHelper(std::make_unique<BubbleHelper>()),
      fHost(std::make_shared<DLProtocolHost>()),
      fWorkers(std::make_shared<WorkerSender>(fHost)),
      fCredentials(std::make_shared<CredentialStore>(kSignature)),
      fProxyCredentials(std::make_shared<CredentialStore>(kProxyKeyring)),
      fProxyPassword(std::make_unique<ProxyPassword>(fProxyCredentials)) {
    fBubbleHelper->EnableHelp(true);
    SetDisplayName(kProgramName);
    _MakeFriendsCheck();
    if (be_app == this) {
        // A quit request waits behind what the application thread is doing: an exchange, a
        // keyring prompt, an alert. Those end at once, so the quit sequence runs without delay.
        SetQuitRequestHook([host = fHost, keyring = fCredentials, proxy = fProxyCredentials,
                            friends = fFriendsCheck] {
            host->CancelAll();
            keyring->CancelCalls();
            proxy->CancelCalls();
            friends->Halt();
            BAlert::DismissWaiting();
        });
        fQuitSignals = std::make_unique<QuitSignals>(BMessenger(this));
    }
    // The images go into the registry before any window asks for them.
    for (size_t i = 0; i < kAppResourceCount; i++) {
        const AppResource& resource = kAppResources[i];
        BTranslationUtils::AddResource(resource.type, resource.id, resource.data, resource.size);
    }
    _SetProgramIcon();
}

// Runs in the main thread once Run has returned. The windows have let go of the workers' sender
// as the quit sequence deleted them; workers still running get a moment to end, so that the
// process does not end under them, and any that take longer keep what they use alive themselves.
DLApplication::~DLApplication() {
    // The quit request's hook holds the check too: its thread must end here all the same.
    fFriendsCheck->Halt();
    fFriendsCheck->Stop();
    WorkerSender::LetGo(std::move(fWorkers), kWorkersEndLimit);
    fQuitSignals.reset();
    fBubbleHelper.reset();
}

// Every window carries the program's icon, in both of its sizes, decoded once the first window
// is on screen.
void DLApplication::_SetProgramIcon() {
    // A second instance only hands over to the running one: it starts no GUI to decode on.
    if (be_app != this) return;
    ApplicationIcon::SetWhenShown([] {
        constexpr type_code kPngType = FourCC("PNG ");
        std::unique_ptr<BBitmap> large(
            BTranslationUtils::GetBitmap(kPngType, kLargeIconResourceId));
        std::unique_ptr<BBitmap> mini(BTranslationUtils::GetBitmap(kPngType, kMiniIconResourceId));
        const BBitmap* sizes[] = {large.get(), mini.get()};
        if (ApplicationIcon::Set(sizes, 2) != B_OK) fprintf(stderr, "Quillbeam: no program icon\n");
    });
}

// Runs in the application thread.
void DLApplication::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgShowSettings:
            _ShowSettings();
            break;
        case kMsgLogOn:
            DoLogin();
            break;
        case kMsgAddFriend:
            _AddFriendFrom(message);
            break;
        case kMsgRemoveFriend:
            _RemoveFriendFrom(message);
            break;
        case kMsgLogOff:
            _LogOff();
            break;
        case kMsgShowAccountManager:
            _ShowAccountManager();
            break;
        case kMsgClearWriter:
            _ClearWriter();
            break;
        case kMsgSendEvent:
            SendEvent();
            break;
        case kMsgShowPostOptions:
            _ShowPostOptions();
            break;
        case kMsgSavePostOptions:
            _StorePostOptions(message);
            break;
        case kMsgClearEventEditor:
            _ClearEventEditor();
            break;
        case kMsgEditEvent:
            _EditEvent(message);
            break;
        case kMsgShowWriter:
            _ShowWriter();
            break;
        case kMsgShowArchive:
            _ShowArchive();
            break;
        case kMsgEntrySaved:
            _EntrySaved(message);
            break;
        case kMsgEntryDeleted:
            _EntryDeleted(message);
            break;
        case kMsgSpellingNews:
            _ReportSpellingNotice();
            break;
        case kMsgProxyCredentialsChanged:
            _FileProxyPassword();
            break;
        case B_SILENT_RELAUNCH:
            _ActivateFrontWindow();
            break;
        case kMsgSettingsNotSaved:
            _SettingsNotSaved(message);
            break;
        default:
            BApplication::MessageReceived(message);
            break;
    }
}

// Runs in the application thread: records the settings, saves them and quits every window.
bool DLApplication::QuitRequested() {
    // Quitting keeps the draft: what is pending is written now, and a draft that cannot be is
    // never lost without the user's word.
    _SyncDraft();
    if (!_MayQuitWithDraft(fDrafts->Flush())) {
        // The request's hook ended the exchanges in flight and the friends check; both go on.
        fHost->Cancel()->Reset();
        fFriendsCheck->Resume();
        return false;
    }
    fFriendsCheck->Halt();
    _StopFriendsCheck();
    _RecordSettings();
    // Exchanges still running on worker threads read the settings as defaults from now on.
    fHost->SetSettingsWindow(nullptr);
    _QuitWindows();
    return true;
}

// Answered by the user while the quit waits; an alert that a further quit request dismisses
// answers "Quit Anyway", since nobody is there to keep the program.
bool DLApplication::_MayQuitWithDraft(status_t flushed) {
    if (flushed == B_OK) return true;
    const std::string text = std::string(DraftFailureNote(flushed)) + kDraftLostAtQuit;
    auto* alert = new BAlert("draft_not_saved", text.c_str(), kQuitAnyway, kDontQuit, nullptr,
                             B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    return alert->Go() != 1;
}

// Runs in the application thread, first of all its messages.
void DLApplication::ReadyToRun() {
    _CreateWindows();
    // Before any log-on starts the check's thread, which reads it.
    *fCheckStatusTarget = BMessenger(AccountWindow());
    _StartSpelling();
    _StartDrafts();
    const bool passwordFromFile = _RestoreLogin();
    _ReadyLoginWindow();
    _RestoreProxyPassword();
    _RestoreAutoformat();
    _PlaceWindows();
    LoginWindow()->Show();
    _ReportSettingsStartup();
    // A password that an older settings file kept in the clear moves to the keyring now, while
    // the user is there to answer the desktop's prompt; the quit clears it from the file.
    if (passwordFromFile)
        _ReportCredentialFailure(fCredentials->Store(fUserName.c_str(), fPassword.c_str()));
}

void DLApplication::AboutRequested() { AboutWindow()->Show(); }

namespace {

template <typename Window>
Window* Typed(const AppWindows& windows, AppWindow window) {
    return static_cast<Window*>(windows.Get(window));
}

}  // namespace

DLLoginWindow* DLApplication::LoginWindow() const {
    return Typed<DLLoginWindow>(fWindows, AppWindow::kLogin);
}
DLAccount* DLApplication::AccountWindow() const {
    return Typed<DLAccount>(fWindows, AppWindow::kAccount);
}
DLSettings* DLApplication::SettingsWindow() const {
    return Typed<DLSettings>(fWindows, AppWindow::kSettings);
}
DLWriter* DLApplication::WriterWindow() const {
    return Typed<DLWriter>(fWindows, AppWindow::kWriter);
}
DLEventEditor* DLApplication::EventEditor() const {
    return Typed<DLEventEditor>(fWindows, AppWindow::kEventEditor);
}
DLPostOptionsWindow* DLApplication::PostOptionsWindow() const {
    return Typed<DLPostOptionsWindow>(fWindows, AppWindow::kPostOptions);
}
DLAboutWindow* DLApplication::AboutWindow() const {
    return Typed<DLAboutWindow>(fWindows, AppWindow::kAbout);
}
DLArchiveWindow* DLApplication::ArchiveWindow() const {
    return Typed<DLArchiveWindow>(fWindows, AppWindow::kArchive);
}

const char* DLApplication::GetCurrentJournal() const { return TextOrNone(fCurrentJournal); }
const char* DLApplication::CurrentMoodId() const { return TextOrNone(fCurrentMoodId); }
const char* DLApplication::CurrentMoodName() const { return TextOrNone(fCurrentMoodName); }
const char* DLApplication::CurrentMusic() const { return TextOrNone(fCurrentMusic); }
const char* DLApplication::CurrentSecurity() const { return TextOrNone(fCurrentSecurity); }
const char* DLApplication::CurrentPicture() const { return TextOrNone(fCurrentPicture); }

// Each window is created hidden. The Settings window creates and loads the settings store.
void DLApplication::_CreateWindows() {
    fWindows.Create(*this);
    fHost->SetSettingsWindow(SettingsWindow());
}

status_t DLApplication::StateFolder(BPath* folder) {
    return find_application_directory(B_USER_STATE_DIRECTORY, kSignature, folder, false);
}

std::string DLApplication::DraftsFolder() {
    BPath folder;
    if (StateFolder(&folder) != B_OK) return "";
    return std::string(folder.Path()) + "/" + kDraftsFolderName;
}

// Write failures appear on the writer's note line, through a messenger: the keeper may report
// from its own thread, which must not wait for the writer.
void DLApplication::_StartDrafts() {
    BMessenger writer(WriterWindow());
    auto report = [writer](status_t status) {
        BMessage note(kMsgWriterNote);
        note.AddString("note", DraftFailureNote(status));
        writer.SendMessage(&note);
    };
    fDrafts = std::make_unique<DraftKeeper>(
        DraftStore(DraftsFolder()), std::chrono::milliseconds(kDraftDelayMs), std::move(report));
    BAutolock lock(WriterWindow());
    WriterWindow()->SetEditListener(
        [drafts = fDrafts.get()](const char* subject, const char* text) {
            drafts->SetEntry(subject, text);
        });
}

// Reads the settings and fills the user name under the login and Settings windows' locks, then
// lets both go while the credential store is asked, so a keyring behind its prompt holds up
// neither window; the login window is locked again to fill the password. Nobody can have typed
// into it meanwhile: it is shown only after this returns. True when the remembered password came
// from the settings file, not from the keyring.
bool DLApplication::_RestoreLogin() {
    bool savePassword = false;
    std::string storedPassword;
    {
        BAutolock loginLock(LoginWindow());
        BAutolock settingsLock(SettingsWindow());
        SettingsFile* store = SettingsWindow()->Settings();
        LoginWindow()->UsernameField()->SetText(FindOrAddString(store, kUsernameKey, "").c_str());
        if (store->FindBool(kSavePasswordKey, &savePassword) == B_NAME_NOT_FOUND) {
            store->AddBool(kSavePasswordKey, false);
            store->AddString(kPasswordKey, "");
            savePassword = false;
        }
        if (!store->HasMessage(kSavedMoodsKey)) {
            BMessage moods(kSavedMoodsRecord);
            moods.AddInt16("mood_count", 0);
            moods.AddInt16("high_mood_id", 0);
            store->AddMessage(kSavedMoodsKey, &moods);
        }
        if (savePassword) store->FindString(kPasswordKey, &storedPassword);
        fUserName = LoginWindow()->UsernameField()->Text();
    }

    bool fromFile = false;
    std::string remembered;
    if (savePassword && fCredentials->Lookup(fUserName.c_str(), &remembered) != B_OK) {
        remembered = storedPassword;
        fromFile = !storedPassword.empty();
    }
    BAutolock loginLock(LoginWindow());
    if (savePassword) {
        LoginWindow()->RememberPasswordBox()->SetValue(B_CONTROL_ON);
        LoginWindow()->PasswordField()->SetText(remembered.c_str());
    }
    fPassword = LoginWindow()->PasswordField()->Text();
    fHost->SetCredentials(fUserName, fPassword);
    return fromFile;
}

// "Cancel" ends the log-on's exchange from the login window's thread, while this thread waits in
// it. A remembered user name leaves only the password to type.
void DLApplication::_ReadyLoginWindow() {
    BAutolock lock(LoginWindow());
    LoginWindow()->SetCancelAction([host = fHost] { host->CancelLogOn(); });
    if (!fUserName.empty()) LoginWindow()->FocusPassword(false);
}

void DLApplication::_RestoreProxyPassword() {
    std::string user;
    {
        BAutolock lock(SettingsWindow());
        user = SettingsWindow()->NetworkView()->ProxyUserField()->Text();
    }
    const std::string password = fProxyPassword->Restore(user);
    BAutolock lock(SettingsWindow());
    SettingsWindow()->NetworkView()->ProxyPasswordField()->SetText(password.c_str());
}

// The settings are unlocked while the keyring is asked.
void DLApplication::_FileProxyPassword() {
    std::string user, password;
    {
        BAutolock lock(SettingsWindow());
        user = SettingsWindow()->NetworkView()->ProxyUserField()->Text();
        password = SettingsWindow()->NetworkView()->ProxyPasswordField()->Text();
    }
    _ReportCredentialFailure(fProxyPassword->File(user, password));
}

void DLApplication::_RestoreAutoformat() {
    {
        BAutolock settingsLock(SettingsWindow());
        SettingsFile* store = SettingsWindow()->Settings();
        if (store->FindBool(kAutoformatKey, &fAutoformat) == B_NAME_NOT_FOUND) {
            store->AddBool(kAutoformatKey, true);
            fAutoformat = true;
        }
    }
    BAutolock lock(PostOptionsWindow());
    PostOptionsWindow()->AutoFormatBox()->SetValue(fAutoformat ? B_CONTROL_ON : B_CONTROL_OFF);
}

void DLApplication::_PlaceWindows() {
    BAutolock settingsLock(SettingsWindow());
    fWindows.Place(SettingsWindow()->Settings());
}

// The quit sequence up to the save: window places, user name, password, autoformat. Hidden
// windows are measured where they are. The settings are unlocked while the keyring is asked, so
// a slow keyring never holds up the Settings window. The password was stored at log-on, where
// the user could answer the desktop's prompt; the quit only removes it, within a bound, when
// the box is off.
void DLApplication::_RecordSettings() {
    {
        BAutolock settingsLock(SettingsWindow());
        SettingsFile* store = SettingsWindow()->Settings();
        fWindows.Record(store);
        ReplaceOrAddString(store, kUsernameKey, fUserName.c_str());
    }

    bool remember;
    {
        BAutolock lock(LoginWindow());
        remember = LoginWindow()->RememberPasswordBox()->Value() == B_CONTROL_ON;
    }
    // What is recorded follows the box, whatever the keyring answers. The removal goes through a
    // store of its own, out of the quit requests' reach: their cancel runs on the posting thread
    // once the request is queued, so it can land while this thread is already here, and so can
    // a second request's; only the limit bounds the removal.
    if (!remember) CredentialStore(kSignature).Remove(fUserName.c_str(), kQuitKeyringLimit);

    {
        BAutolock settingsLock(SettingsWindow());
        SettingsFile* store = SettingsWindow()->Settings();
        ReplaceOrAddString(store, kPasswordKey, "");
        ReplaceOrAddBool(store, kAutoformatKey, fAutoformat);
        ReplaceOrAddBool(store, kSavePasswordKey, remember);
    }
    _SaveSettings();
}

void DLApplication::_ReportSettingsStartup() {
    std::string text;
    {
        BAutolock lock(SettingsWindow());
        text = SettingsWindow()->Startup().AlertText();
        // A file left alone at start-up refuses every save; the start-up alert has said so.
        if (!SettingsWindow()->Startup().MaySave()) fSaveFailureTold = true;
    }
    if (text.empty()) return;
    auto* alert =
        new BAlert("", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
    alert->Go(nullptr);
}

void DLApplication::_SaveSettings() {
    status_t status;
    std::string path;
    {
        BAutolock lock(SettingsWindow());
        status = SettingsWindow()->SaveSettings();
        if (const char* file = SettingsWindow()->Settings()->Path()) path = file;
    }
    _TellSaveFailure(status, path);
}

void DLApplication::_SettingsNotSaved(BMessage* message) {
    int32 status = B_ERROR;
    message->FindInt32(kSaveStatusField, &status);
    std::string path;
    {
        BAutolock lock(SettingsWindow());
        if (const char* file = SettingsWindow()->Settings()->Path()) path = file;
    }
    _TellSaveFailure(status, path);
}

void DLApplication::_TellSaveFailure(status_t status, const std::string& path) {
    if (status == B_OK || fSaveFailureTold) return;
    fSaveFailureTold = true;
    ShowStopAlert(SettingsStartup::SaveFailureText(path.c_str(), status).c_str());
}

// Quits the windows first to last, the ones this class did not make included.
void DLApplication::_QuitWindows() {
    BWindow* previous = nullptr;
    while (CountWindows() > 0) {
        BWindow* window = WindowAt(0);
        // A window that stays in the list after quitting would be asked for ever.
        if (window == nullptr || window == previous) break;
        previous = window;
        if (window->Lock()) window->Quit();
    }
    fWindows.Forget();
}

void DLApplication::_ShowSettings() { SettingsWindow()->Show(); }

// The Account Manager empties its lists but stays where it is. The leaving user's draft is
// written before the writer and the post options are emptied, so whoever logs on next sees
// neither.
void DLApplication::_LogOff() {
    _StopFriendsCheck();
    WriterWindow()->Hide();
    AccountWindow()->CleanUp();
    ArchiveWindow()->CleanUp();
    fArchivePath.clear();
    _CompleteTagsFrom("");
    ArchiveWindow()->ClearFind();
    _SyncDraft();
    fDrafts->Close();
    _EmptyWriter();
    _ResetPostOptions();
    // The lists just emptied may have held a hundred thousand rows.
    GuiThread::ReleaseFreedMemory();
    LoginWindow()->Show();
}

void DLApplication::_ShowAccountManager() {
    AccountWindow()->Show();
    AccountWindow()->FillList();
}

// The draft keeps the cleared entry until the next edit or post, so "Undo" loses nothing even
// across a quit.
void DLApplication::_ClearWriter() {
    BAutolock lock(WriterWindow());
    WriterWindow()->ClearEntry();
}

// The keeper learns of the emptying with the writer still locked, so no edit made after it can
// be taken away with the draft.
void DLApplication::_EmptyWriter() {
    BAutolock lock(WriterWindow());
    WriterWindow()->EmptyEntry();
    fDrafts->Remove();
}

void DLApplication::_SyncDraft() {
    BAutolock lock(WriterWindow());
    const DLWriter::Texts texts = WriterWindow()->DraftTexts();
    fDrafts->SetEntry(texts.subject.c_str(), texts.text.c_str());
}

// Runs in the application thread after a successful log-on, once the lists have been posted to
// the Post Options window, so the restored choices find their menu items there.
void DLApplication::_OpenDraft() {
    Draft stored;
    std::string aside;
    const status_t status = fDrafts->Open(fUserName, &stored, &aside);
    if (status != B_OK) return _TellDraftSetAside(status, aside);
    {
        BAutolock lock(WriterWindow());
        // What the writer holds already stays, and becomes this user's draft at its next edit.
        if (WriterWindow()->EntryView()->TextLength() > 0 ||
            WriterWindow()->SubjectField()->Text()[0] != '\0')
            return;
        WriterWindow()->SubjectField()->SetText(stored.subject.c_str());
        WriterWindow()->EntryView()->SetText(stored.text.c_str());
        WriterWindow()->ShowNote(kDraftRestoredNote, true);
    }
    fCurrentMoodId = CutOption(stored.options.moodId, kMoodIdLimit);
    fCurrentMoodName = CutOption(stored.options.moodName, kOptionLimit);
    fCurrentMusic = CutOption(stored.options.music, kOptionLimit);
    fCurrentJournal = CutOption(stored.options.journal, kOptionLimit);
    fCurrentPicture = CutOption(stored.options.picture, kOptionLimit);
    fCurrentSecurity = CutOption(stored.options.security, kOptionLimit);
    BMessage choices(kMsgRestorePostOptions);
    AddOption(&choices, "mood_id", fCurrentMoodId);
    AddOption(&choices, "mood_name", fCurrentMoodName);
    AddOption(&choices, "music", fCurrentMusic);
    AddOption(&choices, "usejournal", fCurrentJournal);
    AddOption(&choices, "picture", fCurrentPicture);
    AddOption(&choices, "security", fCurrentSecurity);
    fCurrentEntry = stored.options.entry;
    _KeepListedGroups();
    EntrySettingsMessage::Add(&choices, fCurrentEntry);
    PostOptionsWindow()->PostMessage(&choices);
}

// The user learns where a draft that could not be used went, not only standard error.
void DLApplication::_TellDraftSetAside(status_t status, const std::string& aside) {
    if (status == B_ENTRY_NOT_FOUND) return;
    std::string note = std::string("Your unsent entry ") + DraftKeeper::Reason(status);
    if (aside.empty())
        note += " and could not be set aside.";
    else
        note += std::string("; it was set aside as ") + BPath(aside.c_str()).Leaf() + ".";
    BAutolock lock(WriterWindow());
    WriterWindow()->ShowNote(note.c_str(), true);
}

PostOptions DLApplication::_CurrentOptions() const {
    return PostOptions{fCurrentMusic,   fCurrentMoodId,  fCurrentMoodName, fCurrentSecurity,
                       fCurrentJournal, fCurrentPicture, fAutoformat,      fCurrentEntry};
}

void DLApplication::_ShowPostOptions() { PostOptionsWindow()->Show(); }

// "mood_id" wins over "mood_name"; other absent fields keep their values; no "autoformat" turns
// formatting off.
void DLApplication::_StorePostOptions(BMessage* message) {
    if (message->HasString("mood_id"))
        TakeOption(message, "mood_id", kMoodIdLimit, &fCurrentMoodId);
    else
        TakeOption(message, "mood_name", kOptionLimit, &fCurrentMoodName);
    TakeOption(message, "music", kOptionLimit, &fCurrentMusic);
    TakeOption(message, "usejournal", kOptionLimit, &fCurrentJournal);
    TakeOption(message, "picture", kOptionLimit, &fCurrentPicture);
    TakeOption(message, "security", kOptionLimit, &fCurrentSecurity);
    bool autoformat = false;
    if (message->FindBool("autoformat", &autoformat) != B_OK) autoformat = false;
    fAutoformat = autoformat;
    // The window hands over the entry's settings whole; a field of the wrong type reads as unset.
    EntrySettingsMessage::Read(*message, &fCurrentEntry);
    fDrafts->SetOptions(_CurrentOptions());
}

void DLApplication::_ClearEventEditor() {
    if (EventEditor()->IsHidden()) EventEditor()->Show();
    BAutolock lock(EventEditor());
    EventEditor()->ClearEditor();
}

void DLApplication::_EditEvent(BMessage* message) {
    const char* itemId = nullptr;
    if (message->FindString("itemid", &itemId) != B_OK || itemId == nullptr) return;
    const char* journal = nullptr;
    if (message->FindString("usejournal", &journal) != B_OK || journal == nullptr) journal = "";
    BAutolock lock(EventEditor());
    EventEditor()->SetItemId(itemId);
    EventEditor()->SetJournal(journal);
    EventEditor()->GetItem();
}

void DLApplication::_ShowWriter() { WriterWindow()->Show(); }

// A shown Archive comes forward; each opening lists, and the first one after a log-on syncs.
void DLApplication::_ShowArchive() {
    DLArchiveWindow* archive = ArchiveWindow();
    if (archive->IsHidden())
        archive->Show();
    else
        archive->Activate();
    archive->Opened();
}

void DLApplication::_EntrySaved(BMessage* message) {
    const char* journal = nullptr;
    if (message->FindString("usejournal", &journal) != B_OK || journal == nullptr) journal = "";
    ArchiveWindow()->EntryChanged(journal);
}

// Runs in the application thread; the archive's own sync would only mark the entry deleted,
// and only once it next runs.
void DLApplication::_EntryDeleted(BMessage* message) {
    const char* journal = nullptr;
    if (message->FindString("usejournal", &journal) != B_OK || journal == nullptr) journal = "";
    const char* itemText = nullptr;
    int64 itemId = 0;
    if (message->FindString("itemid", &itemText) != B_OK || itemText == nullptr) return;
    const char* end = itemText + std::strlen(itemText);
    AccountWindow()->HistoryView()->Refill();
    std::unique_ptr<JournalArchive> archive;
    if (std::from_chars(itemText, end, itemId).ptr == end && !fArchivePath.empty() &&
        JournalArchive::OpenExisting(fArchivePath, &archive) == B_OK)
        archive->ForgetEntry(journal, itemId);
    ArchiveWindow()->EntryChanged(journal);
}

std::string DLApplication::ArchivePath(const std::string& user, const std::string& host,
                                       bool secure) {
    BPath folder;
    // A folder that cannot be made shows when the sync cannot write the archive.
    if (find_application_directory(B_USER_DATA_DIRECTORY, kSignature, &folder, true) == B_OK)
        folder.Append(kArchivesFolderName);
    if (folder.InitCheck() != B_OK) return "";
    create_directory(folder.Path(), 0700);
    return std::string(folder.Path()) + "/" + ArchiveLocation::FileName(user, host, secure);
}

void DLApplication::_StartSpelling() {
    std::string wordList;
    BPath folder;
    if (find_application_directory(B_USER_DATA_DIRECTORY, kSignature, &folder, false) == B_OK)
        wordList = std::string(folder.Path()) + "/" + kWordListName;
    fSpelling = std::make_shared<SpellChecker>(DictionaryFolders(), wordList);
    fSpelling->StartWatching(BMessenger(this), kMsgSpellingNews);
    {
        BAutolock lock(SettingsWindow());
        SettingsWindow()->AddSpellingTab(fSpelling);
    }
    WriterWindow()->SetSpellChecking(fSpelling);
    EventEditor()->SetSpellChecking(fSpelling);
}

// A word list set aside is told once, as the checker finds it.
void DLApplication::_ReportSpellingNotice() {
    std::string notice = fSpelling->TakeNotice();
    if (notice.empty()) return;
    auto* alert =
        new BAlert("", notice.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    alert->Go(nullptr);
}

void DLApplication::_OpenArchive() {
    const ProtocolHost::Server server = fHost->GetServer();
    fArchivePath = ArchivePath(fUserName, server.host, server.secure);
    ArchiveWindow()->SetArchive(fArchivePath);
    _CompleteTagsFrom(fArchivePath);
}

void DLApplication::_CompleteTagsFrom(const std::string& archivePath) {
    BAutolock lock(PostOptionsWindow());
    PostOptionsWindow()->TagCompletion()->SetArchive(archivePath);
}

// A second start of the program: the active window comes forward, or else the first shown one.
void DLApplication::_ActivateFrontWindow() {
    if (BWindow* front = fWindows.Front()) front->Activate();
}

char* DLApplication::SendCommand(CommandBlockManager* block) {
    return JournalExchange(fHost.get()).SendCommand(block);
}

char* DLApplication::FormatCommand(CommandBlockManager* block) {
    return JournalExchange(fHost.get()).FormatCommand(block);
}

// Runs in the application thread, which the exchange and any alert hold for their whole time.
void DLApplication::DoLogin() {
    BMessage savedRecord(kSavedMoodsRecord);
    LogOnUnderWay underWay(LoginWindow(), fHost.get());
    _TakeCredentials();
    if (_RefuseEmptyCredentials()) return;
    {
        BAutolock lock(SettingsWindow());
        SettingsWindow()->Settings()->FindMessage(kSavedMoodsKey, &savedRecord);
    }

    CommandBlockManager request;
    LoginRequest::Fill(&request, SavedMoods(savedRecord).HighId());
    std::unique_ptr<char[]> raw(SendCommand(&request));
    underWay.ExchangeEnded();
    if (raw == nullptr) {
        // The network alert has been shown, or "Cancel" ended the exchange; this line is the
        // program's one diagnostic.
        fputs("response was null\n", stdout);
        fflush(stdout);
        return;
    }
    ResponseBlockManager pairs(raw.get());
    const LoginReply reply(pairs);
    if (!reply.HasSuccess()) {
        // A proxy's page or garbage behind a success status: the user learns why nothing
        // happened, and nothing else changes.
        ShowStopAlert(UnusableReplyText(raw.get()).c_str());
        return;
    }

    if (reply.LoggedOn()) {
        WriterWindow()->SetTitle(LoginReply::WriterTitle(*reply.Name()).c_str());
        LoginWindow()->Hide();
        WriterWindow()->Show();
        _RecordLogOn();
    } else if (reply.ErrorMessage()) {
        ShowStopAlert(reply.ErrorMessage()->c_str());
    } else if (reply.Accepted()) {
        ShowStopAlert(kNoAccountNameText);
    }
    underWay.End();
    if (!reply.LoggedOn()) _SelectPassword();
    // The lists go out after a refusal too, and replace what an earlier log-on delivered.
    BMessage newLists(kMsgNewLists);
    PostOptionsWindow()->PostMessage(&newLists);
    _DeliverMoods(savedRecord, reply.Moods());
    _DeliverJournals(reply.AccessCount(), reply.Journals());
    _DeliverPictures(reply.Pictures());
    _DeliverFriendGroups(reply.FriendGroups());
    if (!reply.LoggedOn()) return;
    fFriendsCheck->Start();
    _OpenDraft();
    // After the journals, so that a shown Archive syncs one of this user's.
    _OpenArchive();
}

void DLApplication::_TakeCredentials() {
    {
        BAutolock lock(LoginWindow());
        fUserName = LoginWindow()->UsernameField()->Text();
        fPassword = LoginWindow()->PasswordField()->Text();
    }
    fHost->SetCredentials(fUserName, fPassword);
}

// Nothing is asked of the server for a log-on it can only refuse.
bool DLApplication::_RefuseEmptyCredentials() {
    const char* text = fUserName.empty()   ? kNoUserNameText
                       : fPassword.empty() ? kNoPasswordText
                                           : nullptr;
    if (text == nullptr) return false;
    ShowStopAlert(text);
    return true;
}

// After a refusal the password is typed again more often than the name.
void DLApplication::_SelectPassword() {
    BAutolock lock(LoginWindow());
    LoginWindow()->FocusPassword(true);
}

// The user name goes into the settings; the password is remembered, in the credential store,
// only while "Remember Password" is on.
void DLApplication::_RecordLogOn() {
    {
        BAutolock lock(SettingsWindow());
        ReplaceOrAddString(SettingsWindow()->Settings(), kUsernameKey, fUserName.c_str());
    }
    bool remember;
    {
        BAutolock lock(LoginWindow());
        remember = LoginWindow()->RememberPasswordBox()->Value() == B_CONTROL_ON;
    }
    if (remember)
        _ReportCredentialFailure(fCredentials->Store(fUserName.c_str(), fPassword.c_str()));
}

void DLApplication::_ReportCredentialFailure(status_t status) {
    if (status == B_OK || fCredentialFailureTold || fHost->Cancel()->IsCanceled()) return;
    fCredentialFailureTold = true;
    // Dismissing the prompt was the user's own choice, not a failure.
    if (status == B_CANCELED) {
        ShowInfoAlert(kPromptDismissedText);
        return;
    }
    std::string reason;
    switch (status) {
        case B_UNSUPPORTED:
            reason = "no keyring is available";
            break;
        case B_TIMED_OUT:
            reason = "the keyring did not answer";
            break;
        default:
            reason = status_description(status);
            break;
    }
    ShowStopAlert(("The password could not be remembered: " + reason + ".").c_str());
}

void DLApplication::_DeliverMoods(const BMessage& savedRecord, const std::vector<Mood>& newMoods) {
    SavedMoods saved(savedRecord);
    if (saved.Count() <= 0 && newMoods.empty()) return;
    std::vector<std::unique_ptr<BMessage>> work;
    auto add = [&work](const Mood& mood) {
        auto message = std::make_unique<BMessage>(kMsgNewMood);
        message->AddString("mood_id", mood.id);
        message->AddString("mood_name", mood.name);
        work.push_back(std::move(message));
    };
    for (const Mood& mood : saved.Moods()) add(mood);
    for (const Mood& mood : newMoods) {
        add(mood);
        saved.Append(mood);
    }
    std::stable_sort(work.begin(), work.end(),
                     [](const std::unique_ptr<BMessage>& a, const std::unique_ptr<BMessage>& b) {
                         BMessage* first = a.get();
                         BMessage* second = b.get();
                         return sortMoods(&first, &second) < 0;
                     });
    for (const std::unique_ptr<BMessage>& message : work)
        PostOptionsWindow()->PostMessage(message.get());
    if (newMoods.empty()) return;
    {
        BAutolock lock(SettingsWindow());
        SettingsFile* store = SettingsWindow()->Settings();
        store->RemoveName(kSavedMoodsKey);
        store->AddMessage(kSavedMoodsKey, &saved.Record());
    }
    _SaveSettings();
}

// "default" goes to the Post Options window only; every other journal to the History tab too.
void DLApplication::_DeliverJournals(int16 accessCount, const std::vector<std::string>& journals) {
    // This log-on's journals replace the previous one's in the History tab and the Archive.
    AccountWindow()->HistoryView()->ForgetJournals();
    ArchiveWindow()->ForgetJournals();
    if (accessCount < 0) return;
    BMessage own(kMsgNewJournal);
    own.AddString("usejournal", "default");
    PostOptionsWindow()->PostMessage(&own);
    for (const std::string& journal : journals) {
        BMessage message(kMsgNewJournal);
        message.AddString("usejournal", journal);
        PostOptionsWindow()->PostMessage(&message);
        AccountWindow()->HistoryView()->MessageReceived(&message);
        ArchiveWindow()->AddJournal(journal.c_str());
    }
}

void DLApplication::_DeliverPictures(const std::vector<std::string>& pictures) {
    for (const std::string& picture : pictures) {
        BMessage message(kMsgNewPicture);
        message.AddString("picture", picture);
        PostOptionsWindow()->PostMessage(&message);
    }
}

void DLApplication::_DeliverFriendGroups(const std::vector<FriendGroup>& groups) {
    BMessage message(kMsgFriendGroups);
    fListedGroups = 0;
    for (const FriendGroup& group : groups) {
        message.AddInt32(kGroupNumberField, group.number);
        message.AddString(kGroupNameField, group.name);
        fListedGroups |= group.Bit();
    }
    PostOptionsWindow()->PostMessage(&message);
    EventEditor()->PostMessage(&message);
    _KeepListedGroups();
    fDrafts->SetOptions(_CurrentOptions());
}

void DLApplication::_KeepListedGroups() {
    fCurrentEntry.allowMask &= fListedGroups;
    if (fCurrentSecurity == "usemask" && fCurrentEntry.allowMask == 0) fCurrentSecurity = "private";
}

// The question waits for its answer on this thread, as the exchanges do.
bool DLApplication::_MayPostDated(EntrySettings* entry) {
    if (!PostEventRequest::AsksToBackdate(*entry, std::time(nullptr))) return true;
    auto* alert = new BAlert("backdate", kBackdateQuestion, kBackdateCancel, kBackdateNot,
                             kBackdateYes, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    switch (alert->Go()) {
        case 1:
            return true;
        case 2:
            entry->backdated = true;
            return true;
        default:
            return false;
    }
}

// Runs in the application thread, which the exchange and any alert hold for their whole time.
void DLApplication::SendEvent() {
    const PostUnderWay underWay(WriterWindow());
    std::string event, subject;
    {
        BAutolock lock(WriterWindow());
        event = WriterWindow()->EntryView()->Text();
        subject = WriterWindow()->SubjectField()->Text();
    }
    if (_NothingToPost(subject, event)) return;
    PostOptions options = _CurrentOptions();
    if (!_MayPostDated(&options.entry)) return;
    const std::tm local = PostEventRequest::LocalNow();
    CommandBlockManager request;
    PostEventRequest::Fill(&request, event.c_str(), subject.c_str(), local, options);
    const std::string journal =
        options.journal && *options.journal != "default" ? *options.journal : "";
    _PostOnce(&request, {journal, subject, event});
}

// An entry that may already be on the server is looked for before it goes again; one that is
// found is taken as posted. A check that gets no answer sends nothing, so no entry is ever stored
// twice; the next "Send" checks again.
void DLApplication::_PostOnce(CommandBlockManager* request, const PostedEntry& entry) {
    if (fUnconfirmedPost.Concerns(entry)) {
        switch (_CheckPosted(entry)) {
            case PostCheck::kUnknown:
                return;
            case PostCheck::kPosted: {
                fUnconfirmedPost.Forget();
                _ClearPostedEntry();
                BAutolock lock(WriterWindow());
                WriterWindow()->ShowNote(kAlreadyPostedNote, true);
                return;
            }
            case PostCheck::kNotPosted:
                fUnconfirmedPost.Forget();
                break;
        }
    }
    bool mayHaveArrived = false;
    std::unique_ptr<char[]> raw(JournalExchange(fHost.get()).SendEntry(request, &mayHaveArrived));
    if (mayHaveArrived) fUnconfirmedPost.Remember(entry);
    if (!_Judged(raw.get(), Unusable::kAlerted)) return;
    _ClearPostedEntry();
    _KeepPostedEntry(request, raw.get(), entry.journal);
}

// The note line links the entry's page, and the archive has the entry without waiting for a
// sync.
void DLApplication::_KeepPostedEntry(CommandBlockManager* request, const char* raw,
                                     const std::string& journal) {
    ResponseBlockManager reply(raw);
    const char* url = reply.GetValue("url", false);
    if (url != nullptr && WebBrowser::IsWebAddress(url)) {
        BAutolock lock(WriterWindow());
        WriterWindow()->ShowLinkNote(kPostedLinkNote, url);
    }
    if (const std::optional<SyncedEvent> posted = PostedArchiveEntry(*request, reply))
        ArchiveWindow()->EntryPosted(journal, *posted);
}

DLApplication::PostCheck DLApplication::_CheckPosted(const PostedEntry& entry) {
    CommandBlockManager request;
    UnconfirmedPost::FillCheck(&request, entry);
    std::unique_ptr<char[]> raw(SendCommand(&request));
    if (!_Judged(raw.get(), Unusable::kAlerted)) return PostCheck::kUnknown;
    ResponseBlockManager reply(raw.get());
    return UnconfirmedPost::Listed(reply, entry) ? PostCheck::kPosted : PostCheck::kNotPosted;
}

// An empty subject with an empty entry would post an empty entry, as a stray click does.
bool DLApplication::_NothingToPost(const std::string& subject, const std::string& event) {
    if (!subject.empty() || !event.empty()) return false;
    BAutolock lock(WriterWindow());
    WriterWindow()->ShowNote(kNothingToPostNote, true);
    return true;
}

// The entry, its draft, the Post Options controls and the six current texts go; the autoformat
// flag stays.
void DLApplication::_ClearPostedEntry() {
    _EmptyWriter();
    _ResetPostOptions();
    BAutolock lock(WriterWindow());
    WriterWindow()->ShowNote(kPostedNote, true);
}

void DLApplication::_ResetPostOptions() {
    {
        BAutolock lock(PostOptionsWindow());
        PostOptionsWindow()->clearCurrents();
    }
    fCurrentMusic.reset();
    fCurrentMoodId.reset();
    fCurrentMoodName.reset();
    fCurrentJournal.reset();
    fCurrentPicture.reset();
    fCurrentSecurity.reset();
    fCurrentEntry = {};
    fDrafts->SetOptions(_CurrentOptions());
}

void DLApplication::_AddFriendFrom(BMessage* message) {
    const char* name = nullptr;
    if (message->FindString(kUsernameField, &name) == B_OK) AddFriend(name);
}

void DLApplication::_RemoveFriendFrom(BMessage* message) {
    void* row = nullptr;
    if (message->FindPointer(kFriendItemField, &row) == B_OK)
        RemoveFriend(static_cast<FriendListItem*>(row));
}

// Runs in the application thread, which the exchange and any alert hold for their whole time.
// The name goes into the request as it is, without encoding, so only a user name is sent.
void DLApplication::AddFriend(const char* name) {
    if (name == nullptr || *name == '\0') return;
    if (!IsUserName(name)) {
        ShowStopAlert(NotAUserNameText(name).c_str());
        return;
    }
    if (!_EditFriends("editfriend_add_1_user", name)) return;
    BAutolock lock(AccountWindow());
    AccountWindow()->FriendsView()->AddFriend(name);
    AccountWindow()->CompareLists();
}

// Runs in the application thread, as AddFriend. Only a row that the Friends tab handed out is
// read: such a row lives as long as the window, in the list or out of it, so a second "bx05"
// for a row already taken out asks the server again and then finds nothing to take out.
void DLApplication::RemoveFriend(FriendListItem* item) {
    std::string name;
    {
        BAutolock lock(AccountWindow());
        if (!AccountWindow()->FriendsView()->HandedOut(item)) return;
        name = item->Name();
    }
    // A row the server listed is shown whatever it holds, but the deleting key carries the name
    // unencoded: anything but a user name would change what the request asks.
    if (!IsUserName(name)) {
        ShowStopAlert((NotAUserNameText(name) + kCannotDeleteNote).c_str());
        return;
    }
    const std::string key = "editfriend_delete_" + name;
    if (!_EditFriends(key.c_str(), "1")) return;
    BAutolock lock(AccountWindow());
    AccountWindow()->FriendsView()->RemoveFriend(item);
    AccountWindow()->CompareLists();
}

bool DLApplication::_EditFriends(const char* key, const char* value) {
    CommandBlockManager request;
    request.SetValue("mode", "editfriends", false);
    request.SetValue(key, value, false);
    request.SetValue("ver", "1", false);
    return _Accepted(&request, Unusable::kSilent);
}

// A post's reply without a verdict (a proxy's page, garbage behind a success status) is shown as
// one that could not be understood, so the user learns why nothing happened.
bool DLApplication::_Accepted(CommandBlockManager* request, Unusable unusable) {
    std::unique_ptr<char[]> raw(SendCommand(request));
    return _Judged(raw.get(), unusable);
}

bool DLApplication::_Judged(const char* raw, Unusable unusable) {
    if (raw == nullptr) return false;
    ResponseBlockManager reply(raw);
    const ReplyVerdict verdict(reply);
    if (!verdict.Answered() && unusable == Unusable::kAlerted)
        ShowStopAlert(UnusableReplyText(raw).c_str());
    else if (verdict.ErrorMessage() != nullptr)
        ShowStopAlert(verdict.ErrorMessage());
    return verdict.Done();
}

// The hooks run on the check's thread and never wait: the setting is read as the exchanges read
// theirs, the status is posted, and the notice is handed to the notifier's own thread.
void DLApplication::_MakeFriendsCheck() {
    fNotifier = std::make_shared<DesktopNotifier>();
    fCheckStatusTarget = std::make_shared<BMessenger>();
    FriendsCheck::Hooks hooks;
    hooks.enabled = [host = fHost] { return host->CheckFriends(); };
    hooks.screenLocked = [] { return ScreenSaver::IsActive(kScreenSaverTimeout); };
    hooks.news = [host = fHost, notifier = fNotifier] {
        const std::string user = host->GetCredentials().user;
        const ProtocolHost::Server server = host->GetServer();
        notifier->Show({kProgramName, "New entries from friends",
                        user + "'s friends have written new entries.", kIconName,
                        "Open Friends Page",
                        FriendsCheck::FriendsPage(server.host, server.secure, user)});
    };
    hooks.status = [target = fCheckStatusTarget](const FriendsCheck::Status& status) {
        const FriendsCheck::StatusLines lines = FriendsCheck::StatusText(status);
        BMessage message(kMsgFriendsCheckStatus);
        message.AddString(kCheckStateField, lines.state);
        message.AddString(kCheckNextField, lines.next);
        target->SendMessage(&message);
    };
    fFriendsCheck = std::make_shared<FriendsCheck>(fHost, std::move(hooks));
}

// The check's thread ends at once; the Account Manager's status line goes with it.
void DLApplication::_StopFriendsCheck() {
    fFriendsCheck->Stop();
    BMessage message(kMsgFriendsCheckStatus);
    fCheckStatusTarget->SendMessage(&message);
}
