// The program's one application object: it creates the windows at start-up and keeps them
// until the quit sequence, restores the log-on fields and window positions from the settings,
// routes every window's commands, and holds the log-on state and the current post options.
//
// Threads: the constructor and destructor run in the main thread; ReadyToRun, QuitRequested,
// AboutRequested, MessageReceived and everything they call run in the application thread. The
// settings store belongs to the Settings window: this class uses it with that window locked.
// The logged-on user's draft is kept on disk by a DraftKeeper, which the writer's thread feeds
// with every edit.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppWindows.h"
#include "BApplication.h"
#include "LoginReply.h"
#include "PostOptions.h"
#include "UnconfirmedPost.h"

class BPath;
class BubbleHelper;
class CommandBlockManager;
class CredentialStore;
class QuitSignals;
class SpellChecker;
class DLProtocolHost;
class DLAboutWindow;
class DLAccount;
class DLArchiveWindow;
class DLEventEditor;
class FriendListItem;
class DLLoginWindow;
class DLPostOptionsWindow;
class DLSettings;
class DLWriter;
class DesktopNotifier;
class DraftKeeper;
class FriendsCheck;
class ProxyPassword;
class WorkerSender;

class DLApplication : public BApplication {
public:
    // The longest a change waits before its draft is written.
    static constexpr int kDraftDelayMs = 500;
    // The note the writer shows when it brings back a draft.
    static constexpr const char* kDraftRestoredNote = "Your unsent entry was restored.";
    // The note after a "Send" that found the entry already in the journal.
    static constexpr const char* kAlreadyPostedNote = "This entry was already posted.";

    DLApplication();
    ~DLApplication() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void ReadyToRun() override;
    void AboutRequested() override;

    // The current post options; application thread only. None until a "bx19" carries them.
    const char* GetCurrentJournal() const;
    const char* CurrentMoodId() const;
    const char* CurrentMoodName() const;
    const char* CurrentMusic() const;
    const char* CurrentSecurity() const;
    const char* CurrentPicture() const;
    bool Autoformat() const { return fAutoformat; }

    // Runs in the application thread for "bx03": one "login" exchange, then the writer or the
    // refusal alert, and the moods, journals and picture keywords handed to the windows. Empty
    // credentials ask nothing; the login window's "Cancel" ends the exchange at once.
    void DoLogin();
    // Runs in the application thread for "bx14": posts the writer's entry with the current post
    // options; success empties the writer and the options, a refusal keeps everything. An entry
    // whose last post may have reached the server unanswered is looked for in the journal first
    // and, when found there, not posted again. An empty subject and entry post nothing. "Send"
    // comes back when it returns.
    void SendEvent();
    // Run in the application thread for "bx04" and "bx05": one "editfriends" exchange, then, once
    // the server accepts, the row appended (selected alone and scrolled into view) or taken out,
    // and the mutual marks made again; a refusal shows the server's text. An empty name asks
    // nothing; a name that is not a user name (UserName.h) is refused in a stop alert, unasked.
    void AddFriend(const char* name);
    void RemoveFriend(FriendListItem* item);

    // One exchange with the server, from any thread: the raw reply as a new text (delete[]), or
    // none after a network alert. The block gains "user", "password" and "clientversion". The
    // windows' workers run theirs through the WorkerSender the windows are given.
    char* SendCommand(CommandBlockManager* block);
    // Adds those three keys and returns the whole request as a new text (delete[]).
    char* FormatCommand(CommandBlockManager* block);

    // The log-on user name and password, as last taken from the login window; application
    // thread only.
    const std::string& UserName() const { return fUserName; }
    const std::string& Password() const { return fPassword; }

    // The windows (AppWindows); they exist from ReadyToRun until the quit sequence quits them.
    DLLoginWindow* LoginWindow() const;
    DLAccount* AccountWindow() const;
    DLSettings* SettingsWindow() const;
    DLWriter* WriterWindow() const;
    DLEventEditor* EventEditor() const;
    DLPostOptionsWindow* PostOptionsWindow() const;
    DLAboutWindow* AboutWindow() const;
    DLArchiveWindow* ArchiveWindow() const;

    // What the windows' workers run their exchanges through; the windows hold it from their
    // making. Null once the application lets go of it at its end.
    const std::shared_ptr<WorkerSender>& Workers() const { return fWorkers; }

    // The one tooltip object, on which the windows register their help texts; any thread.
    BubbleHelper* BubbleHelp() const { return fBubbleHelper.get(); }
    // The drafts of the logged-on user; from ReadyToRun on.
    DraftKeeper* Drafts() const { return fDrafts.get(); }
    // The background ask for friends' new entries, whose pace tests shorten.
    FriendsCheck* FriendsChecker() const { return fFriendsCheck.get(); }

    // The folder the program keeps its per-user state in (drafts): below the user's
    // state directory, named after the signature. It is not created here; whatever first
    // writes below it creates it owner-only (create_directory with mode 0700). Any thread.
    static status_t StateFolder(BPath* folder);
    // The folder of the drafts, inside StateFolder.
    static std::string DraftsFolder();
    // The archive of this user on this server: a file in the "Archives" folder of the user's data
    // directory, below the program's own folder, which is created (owner-only) when missing.
    // Any thread.
    static std::string ArchivePath(const std::string& user, const std::string& host, bool secure);

private:
    void _SetProgramIcon();
    void _CreateWindows();
    bool _RestoreLogin();
    void _ReadyLoginWindow();
    void _RestoreAutoformat();
    void _PlaceWindows();
    void _RecordSettings();
    void _QuitWindows();
    // Tells of a settings file that could not be read, without waiting for the answer.
    void _ReportSettingsStartup();
    // True when the latest draft is on disk, or when the user, asked, quits anyway.
    bool _MayQuitWithDraft(status_t flushed);
    // Saves the settings; the first failure of a run is told in a stop alert on this thread.
    void _SaveSettings();
    // The Settings window could not save the store as it closed.
    void _SettingsNotSaved(BMessage* message);
    void _TellSaveFailure(status_t status, const std::string& path);
    // Tells the first failure of a run to remember the password, unless quitting cut it short.
    void _ReportCredentialFailure(status_t status);
    void _StartDrafts();
    // The proxy password from the keyring into the Network tab, for the proxy user name set.
    void _RestoreProxyPassword();
    // Files the Network tab's proxy password in the keyring under its proxy user name.
    void _FileProxyPassword();
    // After a log-on: the user's draft comes back when the writer is empty.
    void _OpenDraft();
    void _TellDraftSetAside(status_t status, const std::string& aside);
    // Hands the writer's texts to the keeper as they are now: an edit whose notice is still
    // queued behind a command gets in before the command writes the draft.
    void _SyncDraft();
    // The post options as SendEvent sends them.
    PostOptions _CurrentOptions() const;
    // Empties the subject, the entry text and the note; the draft goes with them.
    void _EmptyWriter();
    void _ResetPostOptions();

    void _ShowSettings();
    void _LogOff();
    void _ShowAccountManager();
    void _ClearWriter();
    void _ShowPostOptions();
    void _StorePostOptions(BMessage* message);
    void _ClearEventEditor();
    void _EditEvent(BMessage* message);
    void _ShowWriter();
    void _ShowArchive();
    void _EntrySaved(BMessage* message);
    // The entry the Event Editor deleted leaves the History tab and the archive at once.
    void _EntryDeleted(BMessage* message);
    // After a log-on: the Archive takes this user's archive of this server.
    void _OpenArchive();
    void _ActivateFrontWindow();
    // Hands the spell checker to the Settings window's tab and to the windows' texts.
    void _StartSpelling();
    void _ReportSpellingNotice();
    // The background ask for friends' new entries and the notice it gives; made with the
    // application, started at each log-on and stopped at the log-off and the quit.
    void _MakeFriendsCheck();
    void _StopFriendsCheck();

    // The user name and password from the login window, for this object and every exchange.
    void _TakeCredentials();
    // An empty user name or password is told in an alert and asks nothing; true then.
    bool _RefuseEmptyCredentials();
    void _SelectPassword();
    void _RecordLogOn();
    // Hands the saved and the new moods to the Post Options window in name order, and saves the
    // record when new ones came.
    void _DeliverMoods(const BMessage& savedRecord, const std::vector<Mood>& newMoods);
    void _DeliverJournals(int16 accessCount, const std::vector<std::string>& journals);
    void _DeliverPictures(const std::vector<std::string>& pictures);
    // Hands this log-on's friend groups, which replace the earlier ones, to the windows that offer
    // them in one message; a ticked group that is gone is dropped from the current options.
    void _DeliverFriendGroups(const std::vector<FriendGroup>& groups);
    // Drops the bits of groups the last log-on did not list; with none left the entry is private.
    void _KeepListedGroups();
    // True when the post may go: an entry dated in the past and not backdated asks first, and
    // "Backdate" backdates it.
    bool _MayPostDated(EntrySettings* entry);
    void _ClearPostedEntry();
    // The log-on's archive, or "" for none, for completing tags in Post Options.
    void _CompleteTagsFrom(const std::string& archivePath);
    void _KeepPostedEntry(CommandBlockManager* request, const char* raw,
                          const std::string& journal);
    // True, with a note on the writer's note line, when both texts are empty.
    bool _NothingToPost(const std::string& subject, const std::string& event);
    void _AddFriendFrom(BMessage* message);
    void _RemoveFriendFrom(BMessage* message);
    // One "editfriends" exchange with this key and value, neither encoded; true when accepted.
    bool _EditFriends(const char* key, const char* value);
    // What a reply without "success" does: nothing (friends edits), or the stop alert that it
    // could not be understood (posts).
    enum class Unusable { kSilent, kAlerted };
    // Runs the exchange; true when the server answered "success" exactly "OK". A refusal with
    // an "errmsg" shows it in a stop alert; no reply (the network alert has been shown) is false
    // in silence, and a reply without "success" as unusable says.
    bool _Accepted(CommandBlockManager* request, Unusable unusable);
    // What _Accepted does with the raw reply (null: none came).
    bool _Judged(const char* raw, Unusable unusable);
    // Posts entry with request, unless the journal already holds it from an unanswered post.
    void _PostOnce(CommandBlockManager* request, const PostedEntry& entry);
    enum class PostCheck { kPosted, kNotPosted, kUnknown };
    // Asks the journal's latest entries whether entry is among them; kUnknown when no usable
    // answer came (its alert has been shown).
    PostCheck _CheckPosted(const PostedEntry& entry);

    AppWindows fWindows;
    std::unique_ptr<BubbleHelper> fBubbleHelper;
    // Shared with the workers' sender, which outlives this object while a worker holds it.
    std::shared_ptr<DLProtocolHost> fHost;
    std::shared_ptr<WorkerSender> fWorkers;
    // Shared with the quit request, which ends its calls in flight from another thread.
    std::shared_ptr<CredentialStore> fCredentials;
    std::shared_ptr<CredentialStore> fProxyCredentials;
    std::unique_ptr<ProxyPassword> fProxyPassword;
    UnconfirmedPost fUnconfirmedPost;
    std::unique_ptr<QuitSignals> fQuitSignals;
    // Shared with the text views that check their spelling; made at start-up, where it reads
    // only the names of the dictionaries.
    std::shared_ptr<SpellChecker> fSpelling;
    std::shared_ptr<DesktopNotifier> fNotifier;
    // Where the check's status goes: the Account Manager, from ReadyToRun on.
    std::shared_ptr<BMessenger> fCheckStatusTarget;
    // Shared with the quit request, which halts it from another thread.
    std::shared_ptr<FriendsCheck> fFriendsCheck;
    bool fSaveFailureTold = false;
    bool fCredentialFailureTold = false;
    std::unique_ptr<DraftKeeper> fDrafts;
    std::string fUserName;
    std::string fPassword;
    // The archive file the log-on handed the Archive; empty while nobody is logged on.
    std::string fArchivePath;
    std::optional<std::string> fCurrentMoodId;
    std::optional<std::string> fCurrentMoodName;
    std::optional<std::string> fCurrentMusic;
    std::optional<std::string> fCurrentSecurity;
    std::optional<std::string> fCurrentJournal;
    std::optional<std::string> fCurrentPicture;
    bool fAutoformat = true;
    EntrySettings fCurrentEntry;
    // The bits of the friend groups the last log-on listed.
    uint32 fListedGroups = 0;
};
