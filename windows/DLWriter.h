// The writer: the logged-on user's main window, with a subject line, the entry text and the
// "Send", "Clear" and "Post Options" buttons, and a note line above the buttons for what the
// user should know about the draft and the post. It decides nothing: every command goes on to
// the application, and a close asks the application to quit. "Send" is disabled from its click
// until the application ends the post, so clicks queued behind the first post nothing. A
// cleared entry is kept until the next edit, and "Undo" on the note line (or Ctrl+Z) brings it
// back.
//
// The window's hooks run in its own thread. The application reads and empties the subject and
// the entry text from its thread with the window locked, and so calls SetEditListener,
// ShowNote, the sending pair, ClearEntry, EmptyEntry and DraftTexts.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BWindow.h"

class BButton;
class BMenu;
class BMenuBar;
class BMenuItem;
class BScrollView;
class BTextControl;
class BTextView;
class LinkView;

class SpellChecker;

class DLWriter : public BWindow {
public:
    DLWriter();
    ~DLWriter() override;

    // Forwards every message to the application; none reaches the base window's handler.
    void MessageReceived(BMessage* message) override;
    // Asks the application to quit and answers false.
    bool QuitRequested() override;
    // Lays the entry text out at the text view's new width.
    void FrameResized(float newWidth, float newHeight) override;

    // Underlines misspelt words in the subject and the entry text as checker finds them; null
    // stops it. Locks the window.
    void SetSpellChecking(std::shared_ptr<SpellChecker> checker);

    BTextView* EntryView() const { return fEntryView; }
    BTextControl* SubjectField() const { return fSubject; }
    LinkView* NoteView() const { return fNote; }

    // Called in the window thread, with the window locked, after each edit of the subject or
    // the entry text by the user, with both texts as they are now.
    using EditListener = std::function<void(const char* subject, const char* text)>;
    void SetEditListener(EditListener listener);
    // Shows text on the note line ("" for none). A note that clearsOnEdit goes at the user's
    // next edit; any other stays until the next note.
    void ShowNote(const char* text, bool clearsOnEdit);
    // Shows text followed by address as a link, which opens in the desktop's browser when
    // clicked; an address that is not a web address (http or https) is left out and not made a
    // link. Goes at the user's next edit.
    void ShowLinkNote(const char* text, const std::string& address);

    // The note line while a post is under way.
    static constexpr const char* kSendingNote = "Sending\u2026";
    // Disables "Send" and says "Sending…"; the window does so itself at the click.
    void BeginSending();
    // Enables "Send" again; a "Sending…" note still shown goes with it.
    void EndSending();

    // "bx15": empties the subject and the entry text and keeps them, offering "Undo" on the note
    // line until the next edit or EmptyEntry.
    void ClearEntry();
    // Empties both texts and the note line; a kept entry is forgotten.
    void EmptyEntry();
    // What the draft is to hold: the two texts, or while a cleared entry can be brought back,
    // that entry.
    struct Texts {
        std::string subject;
        std::string text;
    };
    Texts DraftTexts() const;

private:
    void _Send();
    void _UndoClear();
    void _ForgetCleared();
    void _Edited();
    // A "wrnt" message's note stands over any other until a "wrnt" with "" takes it back.
    void _ShowDraftTrouble(BMessage* message);
    void _ShowNoteLine();
    void _OpenNoteLink(BMessage* message);

    BView* fMainView;
    BMenuBar* fMenuBar;
    BMenu* fFileMenu;
    BMenuItem* fLogOffItem;
    BMenuItem* fAccountItem;
    BMenuItem* fArchiveItem;
    BMenuItem* fQuitItem;
    BMenu* fEditMenu;
    BMenuItem* fUndoClearItem;
    BTextControl* fSubject;
    BTextView* fEntryView;
    BScrollView* fScrollView;
    BButton* fSendButton;
    BButton* fClearButton;
    BButton* fPostOptionsButton;
    LinkView* fNote;
    BButton* fUndoButton;
    std::string fNoteText;
    std::string fNoteLink;
    bool fNoteClearsOnEdit = false;
    // Why drafts cannot be written now; "" while they can.
    std::string fDraftTrouble;
    EditListener fEditListener;
    // The entry that "Clear" took away, while "Undo" can bring it back.
    std::optional<Texts> fCleared;
};
