/*
 * Builds the controls for a post's options and leaves acting on them to the window. Menu items and
 * buttons report a choice by message, while texts and boxes hold their values until they are read
 * through the accessors. The constructor makes the menus before the fields that show them, and
 * registers help once every control exists. One list, _Controls, serves both the first attach and
 * the destructor, and fChildrenAdded tells which side owns the controls. Callers hold the window's
 * lock.
 */
#include "DLPostOptionsWindowMainView.h"

#include "BButton.h"
#include "BCheckBox.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BPopUpMenu.h"
#include "BTextControl.h"
#include "BWindow.h"
#include "BubbleHelper.h"
#include "MessageCodes.h"

namespace {

constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kTopLeft = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kBottomRight = B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM;

// Radio mode, and the field keeps showing the menu's title whatever is marked.
BPopUpMenu* MakeMenu(const char* title) { return new BPopUpMenu(title, true, false); }

// The label takes no room; the menu's title, which the field shows, names it to a screen reader
// too, whatever item is marked.
BMenuField* MakeField(BRect frame, const char* name, const char* label, BPopUpMenu* menu) {
    // The fixed size keeps the field at its frame's width, however wide the menu's items are.
    auto* field = new BMenuField(frame, name, label, menu, true, kTopLeft, kControlFlags);
    field->SetDivider(0);
    field->SetAccessibleName(menu->Name());
    return field;
}

// "comments" names the choice; "Allowed" carries none.
BMenuItem* CommentsItem(const char* label, const char* comments) {
    auto* message = new BMessage(kMsgCommentsChosen);
    // A missing field stands for "Allowed", so whoever handles the message must take its absence
    // as a choice and drop an earlier value.
    if (comments != nullptr) message->AddString(kCommentsField, comments);
    return new BMenuItem(label, message);
}

// Unlike the comments items, each of these carries its value, "public" included.
BMenuItem* SecurityItem(const char* label, const char* security) {
    auto* message = new BMessage(kMsgSecurityChosen);
    message->AddString("security", security);
    return new BMenuItem(label, message);
}

}  // namespace

DLPostOptionsWindowMainView::DLPostOptionsWindowMainView(BRect frame, BubbleHelper* help)
    : BView(frame, "View", B_FOLLOW_ALL_SIDES, kControlFlags) {
    SetViewColor(219, 219, 219);
    fMoodMenu = MakeMenu("Mood");
    fJournalMenu = MakeMenu("Journals");
    fPictureMenu = MakeMenu("Pictures");
    fSecurityMenu = MakeMenu("Security");
    fSecurityMenu->AddItem(SecurityItem("Public", "public"));
    fSecurityMenu->AddItem(SecurityItem("Private", "private"));
    fSecurityMenu->AddItem(SecurityItem("Friends Only", "friends"));
    // Index 0 is "Public", so the order of the AddItem calls sets the default. Marking an item
    // sends no message, so the default is shown without being reported as a choice.
    fSecurityMenu->ItemAt(0)->SetMarked(true);
    fSecurityMenu->AddSeparatorItem();
    // Marked in the radio menu while groups are ticked, which unmarks the plain choices.
    fGroupsMenu = new BMenu("Friend Groups");
    // The plain choices have indexes 0 to 2, the separator 3 and this submenu 4. The submenu is a
    // plain BMenu, not in radio mode, so several groups can be ticked at once.
    fSecurityMenu->AddItem(fGroupsMenu);

    fMoodField = MakeField(BRect(10, 10, 95, 29), "menufield", nullptr, fMoodMenu);
    fOtherMood = new BTextControl(BRect(112, 10, 286, 30), "otherMood", "Other:", "",
                                  new BMessage(kMsgNothing), kTopLeft, kControlFlags);
    fOtherMood->SetDivider(50);
    fMusic = new BTextControl(BRect(10, 40, 264, 60), "tc", "Music:", "", new BMessage(kMsgNothing),
                              kTopLeft, kControlFlags);
    fMusic->SetDivider(50);
    // "Save", "Clear" and "Auto-Formatting" follow the bottom edge, while the rows below them
    // follow the top. The layout therefore counts on the view keeping its height: 20 units more
    // would move "Save" from 109-133 to 129-153, over the "Tags" row that starts at 143.
    fSave = new BButton(BRect(221, 109, 285, 133), "Save", "Save",
                        new BMessage(kMsgSavePostOptions), kBottomRight, kControlFlags);
    fClear = new BButton(BRect(142, 109, 206, 133), "Clear", "Clear",
                         new BMessage(kMsgClearPostOptions), kBottomRight, kControlFlags);
    fTrack = new BButton(BRect(271, 41, 291, 60), "Button", "...", new BMessage(kMsgGetTrackName),
                         kTopLeft, kControlFlags);
    fAutoFormat =
        new BCheckBox(BRect(10, 112, 107, 130), "checkbox", "Auto-Formatting",
                      new BMessage(kMsgNothing), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, kControlFlags);
    fAutoFormat->SetValue(B_CONTROL_ON);
    // The label "Access" is not seen, because MakeField sets the divider to 0; the user sees the
    // menu's title, "Journals".
    fJournalField = MakeField(BRect(10, 70, 90, 89), "journalField", "Access", fJournalMenu);
    fPictureField = MakeField(BRect(110, 70, 190, 89), "picField", "Picture", fPictureMenu);
    fSecurityField = MakeField(BRect(210, 70, 290, 89), "securityField", "Security", fSecurityMenu);
    fTags = new BTextControl(BRect(10, 143, 290, 163), "tags", "Tags", "",
                             new BMessage(kMsgNothing), kTopLeft, kControlFlags);
    fTags->SetDivider(50);
    fEntryDate = new BTextControl(BRect(10, 173, 180, 193), "entryDate", "Entry Date", "",
                                  new BMessage(kMsgNothing), kTopLeft, kControlFlags);
    fEntryDate->SetDivider(70);
    fBackdate = new BCheckBox(BRect(192, 174, 290, 192), "backdate", "Backdate",
                              new BMessage(kMsgNothing), kTopLeft, kControlFlags);
    // Made without MakeMenu and MakeField on purpose: the first would keep the title showing
    // instead of the marked choice, the second would hide the label.
    fCommentsMenu = new BPopUpMenu("Comments", true, true);
    fCommentsMenu->AddItem(CommentsItem("Allowed", nullptr));
    fCommentsMenu->AddItem(CommentsItem("Disabled", "disabled"));
    fCommentsMenu->AddItem(CommentsItem("Screened from non-friends", "F"));
    fCommentsMenu->AddItem(CommentsItem("Screened from everyone", "A"));
    fCommentsMenu->ItemAt(0)->SetMarked(true);
    fCommentsField = new BMenuField(BRect(10, 203, 290, 222), "commentsField", "Comments",
                                    fCommentsMenu, true, kTopLeft, kControlFlags);
    // The label takes 70 of the field's 280 units, which leaves 210 for the longest choices.
    fCommentsField->SetDivider(70);
    // The only field whose label shows: it stands on the window's grey, as the controls' do.
    fCommentsField->SetViewColor(ViewColor());
    fCommentsField->SetAccessibleName("Comments");
    // Comes last because it passes on the control pointers, which must all be set by then.
    _RegisterHelp(help);
}

// Controls that were never added are still ours; added ones go with the view's children.
DLPostOptionsWindowMainView::~DLPostOptionsWindowMainView() {
    // The menus are not deleted by themselves: each belongs to its field, and the groups submenu
    // to the Security menu.
    if (fChildrenAdded) return;
    for (BView* control : _Controls()) delete control;
}

// A new control must be entered here and the array's size raised with it. One left out would be
// neither shown nor deleted, and a size too large would leave null entries for AddChild. The order
// is also the one in which keyboard navigation visits the controls.
std::array<BView*, 14> DLPostOptionsWindowMainView::_Controls() const {
    return {fMoodField, fOtherMood,  fMusic,        fSave,         fClear,
            fTrack,     fAutoFormat, fJournalField, fPictureField, fSecurityField,
            fTags,      fEntryDate,  fBackdate,     fCommentsField};
}

void DLPostOptionsWindowMainView::_RegisterHelp(BubbleHelper* help) {
    if (help == nullptr) return;
    help->SetHelp(fOtherMood, "Enter your mood here if it is not listed in the menu to the left");
    help->SetHelp(fTrack, "Get the Current Trackname from Soundplay");
    help->SetHelp(fAutoFormat, "Do you want Quillbeam to Auto Format your Posts?");
    help->SetHelp(fJournalField, "Journal that you wish to post to");
    help->SetHelp(fPictureField, "Picture that you wish to use for this post");
    help->SetHelp(fSecurityField, "Who should be allowed to see this post?");
    help->SetHelp(fTags, "Tags for this entry, separated by commas");
    help->SetHelp(fEntryDate, "Date and time of this entry, as YYYY-MM-DD HH:MM; empty for now");
    help->SetHelp(fBackdate, "Keep the entry at its date, off your friends' pages");
    help->SetHelp(fCommentsField, "Who may comment on this post, and whose comments are screened");
}

// Runs in the window thread.
void DLPostOptionsWindowMainView::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgNothing:
            break;
        default:
            BView::MessageReceived(message);
    }
}

// Runs with the window locked, when the window adds this view.
void DLPostOptionsWindowMainView::AttachedToWindow() {
    // A second AddChild on a control that already has a parent is an error. Returning here also
    // skips the targets below, so the view must stay with the window it was first attached to.
    if (fChildrenAdded) return;
    fChildrenAdded = true;
    for (BView* control : _Controls()) AddChild(control);
    // The window handles the menu items' messages.
    fSecurityMenu->SetTargetForItems(Window());
    // The call reaches only the items in the menu at this moment. It does not cover the items of
    // the "Friend Groups" submenu, nor the Mood, Journals and Pictures items that a log-on adds
    // later.
    fCommentsMenu->SetTargetForItems(Window());
}

// Relies on "Allowed" being the first item; radio mode unmarks the others. No message is sent, so
// a comments choice already recorded elsewhere must be cleared by the caller.
void DLPostOptionsWindowMainView::AllowComments() { fCommentsMenu->ItemAt(0)->SetMarked(true); }
