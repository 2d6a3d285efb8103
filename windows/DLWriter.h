// The writer: the logged-on user's main window, with a subject line, the entry text and the
// "Send", "Clear" and "Post Options" buttons, and a note line above the buttons for what the
// user should know about the draft. It decides nothing: every command goes on to the
// application, and a close asks the application to quit.
//
// The window's hooks run in its own thread. The application reads and empties the subject and
// the entry text from its thread with the window locked, and so calls SetEditListener and
// ShowNote.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "BWindow.h"

class BButton;
class BMenu;
class BMenuBar;
class BMenuItem;
class BScrollView;
class BStringView;
class BTextControl;
class BTextView;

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
    BStringView* NoteView() const { return fNote; }

    // Called in the window thread, with the window locked, after each edit of the subject or
    // the entry text by the user, with both texts as they are now.
    using EditListener = std::function<void(const char* subject, const char* text)>;
    void SetEditListener(EditListener listener);
    // Shows text on the note line ("" for none). A note that clearsOnEdit goes at the user's
    // next edit; any other stays until the next note.
    void ShowNote(const char* text, bool clearsOnEdit);

private:
    void _Edited();
    // A "wrnt" message's note stands over any other until a "wrnt" with "" takes it back.
    void _ShowDraftTrouble(BMessage* message);
    void _ShowNoteLine();

    BView* fMainView;
    BMenuBar* fMenuBar;
    BMenu* fFileMenu;
    BMenuItem* fLogOffItem;
    BMenuItem* fAccountItem;
    BMenuItem* fArchiveItem;
    BMenuItem* fQuitItem;
    BTextControl* fSubject;
    BTextView* fEntryView;
    BScrollView* fScrollView;
    BButton* fSendButton;
    BButton* fClearButton;
    BButton* fPostOptionsButton;
    BStringView* fNote;
    std::string fNoteText;
    bool fNoteClearsOnEdit = false;
    // Why drafts cannot be written now; "" while they can.
    std::string fDraftTrouble;
    EditListener fEditListener;
};
