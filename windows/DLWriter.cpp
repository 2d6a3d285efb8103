#include "DLWriter.h"

#include <utility>

#include "AppDefs.h"
#include "BApplication.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BFont.h"
#include "BMenu.h"
#include "BMenuBar.h"
#include "BMenuItem.h"
#include "BScrollView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "BView.h"
#include "LinkView.h"
#include "MessageCodes.h"
#include "WebBrowser.h"

namespace {
constexpr rgb_color kBackground = {216, 216, 216, 255};
constexpr float kMinWidth = 367;
constexpr float kMinHeight = 187;
constexpr float kMaxSize = 16384;
constexpr float kEntryFontSize = 11;
constexpr char kClearedNote[] = "Entry cleared.";
}  // namespace

DLWriter::DLWriter()
    : BWindow(BRect(100, 100, 467, 287), "Quillbeam", B_TITLED_WINDOW, 0, B_CURRENT_WORKSPACE) {
    fMainView =
        new BView(BRect(0, 0, 367, 187), "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
    fMainView->SetViewColor(kBackground);

    fMenuBar = new BMenuBar(BRect(0, 0, 16509, 16), "MenuBar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                            B_ITEMS_IN_ROW, true);
    fFileMenu = new BMenu("File", B_ITEMS_IN_COLUMN);
    fMenuBar->AddItem(fFileMenu);
    fLogOffItem = new BMenuItem("Log Off", new BMessage(kMsgLogOff), 'L');
    fAccountItem = new BMenuItem("Account Manager", new BMessage(kMsgShowAccountManager), 'A');
    fArchiveItem = new BMenuItem("Archive", new BMessage(kMsgShowArchive), 'F');
    fQuitItem = new BMenuItem("Quit", new BMessage(kMsgQuit), 'Q');
    fFileMenu->AddItem(fLogOffItem);
    fFileMenu->AddItem(fAccountItem);
    fFileMenu->AddItem(fArchiveItem);
    fFileMenu->AddSeparatorItem();
    fFileMenu->AddItem(fQuitItem);
    // Ctrl+Z is the item's only while there is a cleared entry to bring back; otherwise it is
    // the fields' own undo.
    fEditMenu = new BMenu("Edit", B_ITEMS_IN_COLUMN);
    fMenuBar->AddItem(fEditMenu);
    fUndoClearItem = new BMenuItem("Undo Clear", new BMessage(kMsgUndoClear), 'Z');
    fUndoClearItem->SetEnabled(false);
    fEditMenu->AddItem(fUndoClearItem);

    fSubject = new BTextControl(BRect(6, 26, 361, 45), "tc", "Subject", "",
                                new BMessage(kMsgNothing), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                                B_WILL_DRAW | B_NAVIGABLE_JUMP | B_NAVIGABLE);
    fSubject->SetDivider(50);

    fEntryView =
        new BTextView(BRect(8, 55, 335, 132), "View", BRect(0, 0, 90, 90), B_FOLLOW_ALL_SIDES,
                      B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_NAVIGABLE);
    fEntryView->SetAccessibleName("Entry");
    fScrollView =
        new BScrollView("View", fEntryView, B_FOLLOW_ALL_SIDES,
                        B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW, false, true, B_FANCY_BORDER);

    fSendButton =
        new BButton(BRect(276, 155, 360, 180), "Button", "Send", new BMessage(kMsgSendEvent),
                    B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE_JUMP | B_NAVIGABLE);
    fClearButton =
        new BButton(BRect(183, 155, 267, 180), "Button", "Clear", new BMessage(kMsgClearWriter),
                    B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
    fPostOptionsButton = new BButton(BRect(7, 155, 91, 180), "Button", "Post Options",
                                     new BMessage(kMsgShowPostOptions),
                                     B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
    // In the free band between the text and the buttons, following both.
    fNote = new LinkView(BRect(8, 137, 360, 151), "note", new BMessage(kMsgOpenNoteLink),
                         B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    fUndoButton =
        new BButton(BRect(296, 136, 360, 154), "undo", "Undo", new BMessage(kMsgUndoClear),
                    B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);

    AddChild(fMainView);
    fMainView->AddChild(fMenuBar);
    fMainView->AddChild(fSubject);
    fMainView->AddChild(fScrollView);
    fMainView->AddChild(fSendButton);
    fMainView->AddChild(fClearButton);
    fMainView->AddChild(fPostOptionsButton);
    fMainView->AddChild(fNote);
    fMainView->AddChild(fUndoButton);
    fUndoButton->Hide();

    fMainView->SetViewColor(kBackground);
    SetSizeLimits(kMinWidth, kMaxSize, kMinHeight, kMaxSize);
    fEntryView->SetTextRect(fEntryView->Bounds());
    BFont font(be_plain_font);
    font.SetSize(kEntryFontSize);
    fEntryView->SetFontAndColor(&font, B_FONT_ALL);
    fNote->SetFont(&font, B_FONT_ALL);
    fSubject->SetModificationMessage(new BMessage(kMsgWriterEdited));
    fEntryView->SetModificationMessage(new BMessage(kMsgWriterEdited));
    // These bypass the window; "Send" does not, so that its click disables it at once.
    fAccountItem->SetTarget(be_app);
    fArchiveItem->SetTarget(be_app);
}

DLWriter::~DLWriter() = default;

// Runs in the window thread. Nothing reaches the base handler: the application decides.
void DLWriter::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgQuit:
            be_app->PostMessage(B_QUIT_REQUESTED);
            break;
        case kMsgWriterEdited:
            _Edited();
            break;
        case kMsgWriterNote:
            _ShowDraftTrouble(message);
            break;
        case kMsgSendEvent:
            _Send();
            break;
        case kMsgUndoClear:
            _UndoClear();
            break;
        case kMsgOpenNoteLink:
            _OpenNoteLink(message);
            break;
        case kMsgLogOff:
        case kMsgShowAccountManager:
            be_app->PostMessage(message->what);
            break;
        default:
            be_app->PostMessage(message);
            break;
    }
}

// Runs in the window thread.
bool DLWriter::QuitRequested() {
    // The answer false keeps this window open until the application has decided.
    be_app->PostMessage(B_QUIT_REQUESTED);
    return false;
}

// Runs in the window thread, after the views have followed the new size.
void DLWriter::FrameResized(float, float) { fEntryView->SetTextRect(fEntryView->Bounds()); }

void DLWriter::SetSpellChecking(std::shared_ptr<SpellChecker> checker) {
    BAutolock lock(this);
    fSubject->SetSpellChecking(checker);
    fEntryView->SetSpellChecking(std::move(checker));
}

// An empty function switches the calls off, since _Edited tests it before calling.
void DLWriter::SetEditListener(EditListener listener) { fEditListener = std::move(listener); }

void DLWriter::ShowNote(const char* text, bool clearsOnEdit) {
    fNoteText = text;
    fNoteLink.clear();
    fNoteClearsOnEdit = clearsOnEdit;
    _ShowNoteLine();
}

void DLWriter::ShowLinkNote(const char* text, const std::string& address) {
    ShowNote(text, true);
    if (WebBrowser::IsWebAddress(address)) fNoteLink = address;
    _ShowNoteLine();
}

// Runs in the window thread; starting the browser does not wait for it.
void DLWriter::_OpenNoteLink(BMessage* message) {
    const char* link = nullptr;
    if (message->FindString("link", &link) == B_OK && fNoteLink == link)
        WebBrowser::Open(fNoteLink);
}

void DLWriter::BeginSending() {
    fSendButton->SetEnabled(false);
    ShowNote(kSendingNote, false);
}

void DLWriter::EndSending() {
    fSendButton->SetEnabled(true);
    if (fNoteText == kSendingNote) ShowNote("", false);
}

// Runs in the window thread. A click that reaches a disabled "Send" is dropped by the button;
// a "bx14" from elsewhere while a post is under way is dropped here.
void DLWriter::_Send() {
    if (!fSendButton->IsEnabled()) return;
    BeginSending();
    be_app->PostMessage(kMsgSendEvent);
}

void DLWriter::ClearEntry() {
    Texts texts{fSubject->Text(), fEntryView->Text()};
    fSubject->SetText("");
    fEntryView->SetText("");
    if (texts.subject.empty() && texts.text.empty()) return;
    fCleared = std::move(texts);
    ShowNote(kClearedNote, false);
    fUndoButton->Show();
    fUndoClearItem->SetEnabled(true);
}

void DLWriter::EmptyEntry() {
    fSubject->SetText("");
    fEntryView->SetText("");
    _ForgetCleared();
    ShowNote("", false);
}

DLWriter::Texts DLWriter::DraftTexts() const {
    if (fCleared) return *fCleared;
    return {fSubject->Text(), fEntryView->Text()};
}

// Runs in the window thread. The draft never lost the entry, so nothing is written.
void DLWriter::_UndoClear() {
    if (!fCleared) return;
    const Texts texts = std::move(*fCleared);
    _ForgetCleared();
    fSubject->SetText(texts.subject.c_str());
    fEntryView->SetText(texts.text.c_str());
    ShowNote("", false);
}

void DLWriter::_ForgetCleared() {
    if (!fCleared) return;
    fCleared.reset();
    fUndoButton->Hide();
    fUndoClearItem->SetEnabled(false);
}

// Runs in the window thread. The first edit after a clear makes the new text the draft, so the
// cleared entry goes from the disk too.
void DLWriter::_Edited() {
    if (fCleared) {
        _ForgetCleared();
        ShowNote("", false);
    }
    if (fNoteClearsOnEdit) ShowNote("", false);
    if (fEditListener) fEditListener(fSubject->Text(), fEntryView->Text());
}

// A failing draft write is told once, when it begins to fail; a Clear, a post or a log-off that
// empties the note line must not hide it while the failure lasts.
void DLWriter::_ShowDraftTrouble(BMessage* message) {
    const char* note = "";
    message->FindString("note", &note);
    // The found text belongs to the message, so a copy is kept for use after the message has gone.
    fDraftTrouble = note;
    _ShowNoteLine();
}

void DLWriter::_ShowNoteLine() {
    if (!fDraftTrouble.empty())
        fNote->SetText(fDraftTrouble.c_str());
    else
        fNote->SetText(fNoteText.c_str(), fNoteLink.c_str());
}
