// The Post Options window: the choices for the next entry. Menu items and buttons record the
// choices in the pending options message; "Save" hands a copy to the application and hides the
// window. Each log-on fills the menus anew: "newl" empties the Mood, Journals and Pictures
// menus, then "newm", "newj" and "newp" add the items; an item that was marked is marked again
// when it comes again. A restored draft brings its choices back with "rsto". It cannot be
// resized, and its close box only hides it. The application shows it on "bx16" and sets its
// "Auto-Formatting" box at start-up with the window locked.
//
// Threads: MessageReceived and QuitRequested run in the window thread; clearCurrents and the
// accessors are called with the window locked.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "BMessage.h"
#include "BWindow.h"

class BCheckBox;
class BMenu;
class BubbleHelper;
class DLPostOptionsWindowMainView;
class TagCompleter;

class DLPostOptionsWindow : public BWindow {
public:
    // help gets the help texts of the controls; none registers nothing.
    explicit DLPostOptionsWindow(BubbleHelper* help = nullptr);
    ~DLPostOptionsWindow() override;

    void MessageReceived(BMessage* message) override;
    // The close box: resets the controls, hides the window and answers false.
    bool QuitRequested() override;

    // Empties the "Other:", "Music:" and "Tags" texts, unmarks every menu and empties the pending
    // options message, so that options the controls no longer show are not handed over again.
    void clearCurrents();

    BCheckBox* AutoFormatBox() const;
    DLPostOptionsWindowMainView* MainView() const { return fMainView; }
    // Completes the "Tags" field from the archive's tags.
    TagCompleter* TagCompletion() const { return fTagCompleter.get(); }
    const BMessage& PendingOptions() const { return fPending; }

    // The player asked for its current track.
    static constexpr const char* kPlayerSignature = "application/x-vnd.marcone-soundplay";
    // Each of the two waits of the track query, delivery and reply.
    static constexpr bigtime_t kTrackQueryTimeout = 2000000;
    // The whole look-up among the desktop's media players, when the player above gives no
    // name; with connecting and closing it stays under one second.
    static constexpr bigtime_t kDesktopPlayersTimeout = 800000;

private:
    void _ChooseMood(BMessage* message);
    void _Choose(BMessage* message, const char* name);
    // A date that is not one is told in an alert, and nothing is handed over.
    void _Save();
    // The date (checked), "Backdate" and the comments choice into the pending options.
    void _RecordEntrySettings(const char* date);
    void _Clear();
    void _QueryTrack();
    void _AskDesktopPlayers();
    // A log-on's lists begin: the three menus lose their items, and each remembers which of
    // its values was marked.
    void _BeginLists();
    void _AddMood(BMessage* message);
    void _AddJournal(BMessage* message);
    void _AddPicture(BMessage* message);
    // The log-on's friend groups replace the submenu's items; those still there stay ticked.
    void _SetFriendGroups(BMessage* message);
    void _ToggleGroup(BMessage* message);
    // The bits of the ticked groups.
    uint32 _TickedGroups() const;
    void _TickGroups(uint32 bits);
    // Records the ticked groups as the security; none ticked leaves the entry private.
    void _ChooseGroups();
    // Adds an item for chosen (whose field holds its value) to menu, marked when the value is
    // the remembered one, which is then forgotten.
    void _AddItem(BMenu* menu, const char* label, BMessage* chosen, const char* field,
                  std::optional<std::string>* remembered);
    void _ForgetMarks();
    // Shows the choices the message carries, as if the user had made them, and records them.
    void _RestoreChoices(BMessage* message);
    // Removes every value of name from the pending options and adds value.
    void _Replace(const char* name, const char* value);

    DLPostOptionsWindowMainView* fMainView;
    std::unique_ptr<TagCompleter> fTagCompleter;
    BMessage fPending;
    // The values marked when the current log-on's lists began, until they come again.
    std::optional<std::string> fMarkedMood;
    std::optional<std::string> fMarkedJournal;
    std::optional<std::string> fMarkedPicture;
};
