/*
 * Drives the real post options window through its widgets and messages, and checks the options
 * message that "Save" sends to the application. Log-on messages fill the menus; choosing an item
 * marks it and posts its message, which the window gathers into its pending options; "Save" joins
 * these with what the controls hold and hides the window. The window handles all this in its own
 * thread, so the tests wait for a visible effect before relying on it, and read views under the
 * window's lock. The GUI thread carries out the clicks and menu choices.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "AlertTestSupport.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BMessenger.h"
#include "BPopUpMenu.h"
#include "BTextControl.h"
#include "BubbleHelper.h"
#include "DLPostOptionsWindow.h"
#include "DLPostOptionsWindowMainView.h"
#include "GuiThread.h"
#include "MessageCodes.h"
#include "SoundplayStandIn.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowsTestSupport.h"

namespace {

constexpr uint32 kFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kTopLeft = B_FOLLOW_LEFT | B_FOLLOW_TOP;

// Presses a button as a user does, through its widget.
void Click(BView* view) {
    // The widget is looked up on the calling thread, and only the click itself runs on the GUI
    // thread. The call returns when the click is delivered, which may be before the window has
    // handled the button's message.
    GuiThread::Call(
        [widget = view->_Widget()] { QTest::mouseClick(widget->Content(), Qt::LeftButton); });
}

// Chooses the item with this label from the field's pop-up menu, through its widget.
void Choose(BMenuField* field, const char* label) {
    // The search covers nested menus as well, so a friend group such as "Book club" can be chosen
    // through "securityField" although it sits in a submenu. The flag also stops after the first
    // match, so a label that occurs twice triggers one action only.
    bool found = false;
    GuiThread::Call([&] {
        for (QMenu* menu : field->_Widget()->findChildren<QMenu*>())
            for (QAction* action : menu->actions())
                if (!found && action->text() == QString::fromUtf8(label)) {
                    found = true;
                    action->trigger();
                }
    });
    // Checked out here because a fatal assertion inside the lambda would leave only the lambda.
    // Here too it ends just this helper, and the calling test goes on.
    ASSERT_TRUE(found) << label;
}

std::string MarkedLabel(BMenu* menu) {
    // An empty result means that no item is marked.
    BMenuItem* marked = menu->FindMarked();
    return marked != nullptr ? marked->Label() : "";
}

std::vector<std::string> Labels(BMenu* menu) {
    std::vector<std::string> labels;
    // A separator shows up as an empty string, so positions in the result match positions in the
    // menu.
    for (int32 i = 0; i < menu->CountItems(); i++) labels.push_back(menu->ItemAt(i)->Label());
    return labels;
}

std::string String(const BMessage& message, const char* name) {
    const char* value = nullptr;
    // "(none)" keeps a missing field apart from one that holds an empty string.
    return message.FindString(name, &value) == B_OK ? value : "(none)";
}

class PostOptionsWindowTest : public testing::Test {
protected:
    void SetUp() override {
        window = new DLPostOptionsWindow(&help);
        view = window->MainView();
        window->Show();
    }
    void TearDown() override { QuitWindow(window); }

    BMenuField* Field(const char* name) {
        // The lock covers the lookup only. It must be free again when Choose triggers an item,
        // because the window's thread needs it to handle the choice.
        BAutolock lock(window);
        return static_cast<BMenuField*>(view->FindView(name));
    }

    // Fills the menus as the log-on does, and waits until the window has added the items.
    void Fill() {
        // The ids come out of numerical order, so a test can see that the menu keeps the order of
        // arrival.
        for (auto [id, name] : {std::pair{"3", "Tired"}, {"1", "happy"}}) {
            BMessage mood(kMsgNewMood);
            mood.AddString("mood_id", id);
            mood.AddString("mood_name", name);
            window->PostMessage(&mood);
        }
        for (const char* journal : {"default", "team_notes"}) {
            BMessage message(kMsgNewJournal);
            message.AddString("usejournal", journal);
            window->PostMessage(&message);
        }
        BMessage picture(kMsgNewPicture);
        picture.AddString("picture", "sunset");
        window->PostMessage(&picture);
        // The picture is posted last and messages are handled in order, so once its item is there,
        // the moods and journals are in their menus too.
        ASSERT_TRUE(WaitUntil([&] {
            BAutolock lock(window);
            return view->PictureMenu()->CountItems() == 1;
        }));
    }

    void SetText(BTextControl* control, const char* text) {
        BAutolock lock(window);
        control->SetText(text);
    }

    // Presses "Save" and returns the options message that reaches the application.
    BMessage Save() {
        // The number of messages logged so far is also the index of the one this click will cause,
        // so a test can save several times and get the right message each time.
        const size_t before = app.log.Codes().size();
        Click(view->SaveButton());
        EXPECT_EQ(app.log.WaitFor(before + 1).size(), before + 1);
        // A save hides the window. It is shown again so that the next click finds a visible
        // button; the controls and choices stay as they were.
        EXPECT_TRUE(WaitUntil([&] { return window->IsHidden(); }));
        window->Show();
        return app.log.MessageAt(before);
    }

    RunningApp app;
    // Destroyed only after TearDown has ended the window, which was given its address.
    BubbleHelper help;
    DLPostOptionsWindow* window = nullptr;
    DLPostOptionsWindowMainView* view = nullptr;
};

}  // namespace

TEST_F(PostOptionsWindowTest, ControlsMenusAndHelpAsBuilt) {
    BAutolock lock(window);
    ExpectChildren(
        view,
        {
            {"menufield", BRect(10, 10, 95, 29), kTopLeft, kFlags},
            {"otherMood", BRect(112, 10, 286, 30), kTopLeft, kFlags},
            {"tc", BRect(10, 40, 264, 60), kTopLeft, kFlags},
            {"Save", BRect(221, 109, 285, 133), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kFlags},
            {"Clear", BRect(142, 109, 206, 133), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kFlags},
            {"Button", BRect(271, 41, 291, 60), kTopLeft, kFlags},
            {"checkbox", BRect(10, 112, 107, 130), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, kFlags, true},
            {"journalField", BRect(10, 70, 90, 89), kTopLeft, kFlags},
            {"picField", BRect(110, 70, 190, 89), kTopLeft, kFlags},
            {"securityField", BRect(210, 70, 290, 89), kTopLeft, kFlags},
            {"tags", BRect(10, 143, 290, 163), kTopLeft, kFlags},
            {"entryDate", BRect(10, 173, 180, 193), kTopLeft, kFlags},
            {"backdate", BRect(192, 174, 290, 192), kTopLeft, kFlags},
            {"commentsField", BRect(10, 203, 290, 222), kTopLeft, kFlags},
        });
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 300, DLPostOptionsWindowMainView::kHeight));
    EXPECT_EQ(window->DefaultButton(), view->SaveButton());
    EXPECT_EQ(view->SaveButton()->Command(), kMsgSavePostOptions);
    EXPECT_EQ(static_cast<BButton*>(view->FindView("Clear"))->Command(), kMsgClearPostOptions);
    auto* track = static_cast<BButton*>(view->FindView("Button"));
    EXPECT_STREQ(track->Label(), "...");
    EXPECT_EQ(track->Command(), kMsgGetTrackName);
    EXPECT_STREQ(view->OtherMood()->Label(), "Other:");
    EXPECT_EQ(view->OtherMood()->Divider(), 50);
    EXPECT_EQ(view->OtherMood()->Command(), kMsgNothing);
    EXPECT_STREQ(view->Music()->Label(), "Music:");
    EXPECT_STREQ(view->Tags()->Label(), "Tags");
    EXPECT_EQ(view->AutoFormatBox()->Value(), B_CONTROL_ON);

    // These four fields show a fixed title whatever is marked, because their menus are in radio
    // mode without taking the label from the marked item. A null label means that the field has
    // none. The comments field, checked further down, shows its marked item instead.
    const struct {
        const char* field;
        const char* label;
        BPopUpMenu* menu;
        const char* title;
    } fields[] = {{"menufield", nullptr, view->MoodMenu(), "Mood"},
                  {"journalField", "Access", view->JournalMenu(), "Journals"},
                  {"picField", "Picture", view->PictureMenu(), "Pictures"},
                  {"securityField", "Security", view->SecurityMenu(), "Security"}};
    for (const auto& row : fields) {
        SCOPED_TRACE(row.field);
        auto* field = static_cast<BMenuField*>(view->FindView(row.field));
        EXPECT_EQ(field->Menu(), row.menu);
        if (row.label == nullptr)
            EXPECT_EQ(field->Label(), nullptr);
        else
            EXPECT_STREQ(field->Label(), row.label);
        EXPECT_EQ(field->Divider(), 0);
        EXPECT_STREQ(field->MenuItem()->Label(), row.title);
        EXPECT_TRUE(row.menu->IsRadioMode());
        EXPECT_FALSE(row.menu->IsLabelFromMarked());
    }
    // The empty string is the separator. It takes index 3, which puts the "Friend Groups" submenu
    // at index 4.
    EXPECT_EQ(Labels(view->SecurityMenu()),
              (std::vector<std::string>{"Public", "Private", "Friends Only", "", "Friend Groups"}));
    EXPECT_EQ(view->SecurityMenu()->SubmenuAt(4), view->GroupsMenu());
    EXPECT_EQ(Labels(view->CommentsMenu()),
              (std::vector<std::string>{"Allowed", "Disabled", "Screened from non-friends",
                                        "Screened from everyone"}));
    EXPECT_EQ(MarkedLabel(view->CommentsMenu()), "Allowed");
    EXPECT_STREQ(static_cast<BMenuField*>(view->FindView("commentsField"))->MenuItem()->Label(),
                 "Allowed");
    EXPECT_STREQ(view->EntryDate()->Label(), "Entry Date");
    EXPECT_STREQ(view->BackdateBox()->Label(), "Backdate");
    EXPECT_EQ(view->BackdateBox()->Value(), B_CONTROL_OFF);
    EXPECT_EQ(MarkedLabel(view->SecurityMenu()), "Public");
    // The item's message carries the value to be sent, not the label: "Friends Only" stands for
    // "friends".
    EXPECT_EQ(String(*view->SecurityMenu()->ItemAt(2)->Message(), "security"), "friends");
    EXPECT_EQ(view->MoodMenu()->CountItems(), 0);

    const std::pair<const char*, const char*> helps[] = {
        {"otherMood", "Enter your mood here if it is not listed in the menu to the left"},
        {"Button", "Get the Current Trackname from Soundplay"},
        {"checkbox", "Do you want Quillbeam to Auto Format your Posts?"},
        {"journalField", "Journal that you wish to post to"},
        {"picField", "Picture that you wish to use for this post"},
        {"securityField", "Who should be allowed to see this post?"},
        {"tags", "Tags for this entry, separated by commas"},
        {"entryDate", "Date and time of this entry, as YYYY-MM-DD HH:MM; empty for now"},
        {"backdate", "Keep the entry at its date, off your friends' pages"},
        {"commentsField", "Who may comment on this post, and whose comments are screened"}};
    for (const auto& [name, text] : helps) EXPECT_STREQ(help.GetHelp(view->FindView(name)), text);
    // A view without a help text gives null, not an empty string.
    EXPECT_EQ(help.GetHelp(view->FindView("tc")), nullptr);
}

TEST_F(PostOptionsWindowTest, LogOnMessagesAppendMenuItemsInOrder) {
    Fill();
    BAutolock lock(window);
    EXPECT_EQ(Labels(view->MoodMenu()), (std::vector<std::string>{"Tired", "happy"}));
    EXPECT_EQ(Labels(view->JournalMenu()), (std::vector<std::string>{"default", "team_notes"}));
    EXPECT_EQ(Labels(view->PictureMenu()), std::vector<std::string>{"sunset"});
    // Each item carries the fields its log-on message brought, under a different code, so choosing
    // it is enough to tell the window both id and name.
    const BMessage* mood = view->MoodMenu()->ItemAt(1)->Message();
    EXPECT_EQ(mood->what, kMsgMoodChosen);
    EXPECT_EQ(String(*mood, "mood_id"), "1");
    EXPECT_EQ(String(*mood, "mood_name"), "happy");
    EXPECT_EQ(view->JournalMenu()->ItemAt(1)->Message()->what, kMsgJournalChosen);
    EXPECT_EQ(String(*view->PictureMenu()->ItemAt(0)->Message(), "picture"), "sunset");
}

TEST_F(PostOptionsWindowTest, SaveHandsOverTheChoicesAndATypedMoodBesideAnId) {
    Fill();
    // Typed before the choice to show that picking a mood from the menu empties this field.
    SetText(view->OtherMood(), "typed first");
    Choose(Field("menufield"), "happy");
    // The field is emptied some time after Choose returns. Without this wait the text "so-so"
    // typed below could be wiped by the late handling of "happy".
    ASSERT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        return view->OtherMood()->Text()[0] == '\0';
    }));
    Choose(Field("journalField"), "team_notes");
    Choose(Field("picField"), "sunset");
    Choose(Field("securityField"), "Friends Only");
    SetText(view->Music(), "Song 2");
    SetText(view->OtherMood(), "so-so");
    SetText(view->Tags(), " cats, , dogs ");
    BMessage saved = Save();
    // The typed text; the request trims it.
    EXPECT_EQ(String(saved, "tags"), " cats, , dogs ");
    EXPECT_EQ(saved.what, kMsgSavePostOptions);
    EXPECT_EQ(String(saved, "mood_id"), "1");
    // The typed text replaces only the name: the id is still that of "happy", so the message
    // carries 1 together with "so-so".
    EXPECT_EQ(String(saved, "mood_name"), "so-so");
    EXPECT_EQ(String(saved, "music"), "Song 2");
    EXPECT_EQ(String(saved, "usejournal"), "team_notes");
    EXPECT_EQ(String(saved, "picture"), "sunset");
    EXPECT_EQ(String(saved, "security"), "friends");
    bool autoformat = false;
    EXPECT_EQ(saved.FindBool("autoformat", &autoformat), B_OK);
    EXPECT_TRUE(autoformat);
    BAutolock lock(window);
    // Read after the save, so it also shows that saving does not reset the marks.
    EXPECT_EQ(MarkedLabel(view->SecurityMenu()), "Friends Only");
    // The fields keep showing their menus' titles.
    EXPECT_STREQ(static_cast<BMenuField*>(view->FindView("securityField"))->MenuItem()->Label(),
                 "Security");
}

TEST_F(PostOptionsWindowTest, ChoosingAgainReplacesAndAnOffBoxDropsTheFlag) {
    Fill();
    Choose(Field("menufield"), "Tired");
    Choose(Field("menufield"), "happy");
    // This first message is ignored. The save is here to show that the pending mood survives it
    // and is handed over again by the next one.
    Save();
    {
        BAutolock lock(window);
        view->AutoFormatBox()->SetValue(B_CONTROL_OFF);
    }
    BMessage saved = Save();
    // One name in all: mood_id. The empty text fields add nothing, nor does "Public", which is
    // marked from the start but was never chosen.
    EXPECT_EQ(saved.CountNames(B_ANY_TYPE), 1);
    type_code type;
    int32 count = 0;
    // Adding a field to a BMessage twice keeps both values, so a count of 1 shows that "happy"
    // took the place of "Tired" and was not put behind it.
    ASSERT_EQ(saved.GetInfo("mood_id", &type, &count), B_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(String(saved, "mood_id"), "1");
    EXPECT_FALSE(saved.HasBool("autoformat"));
}

TEST_F(PostOptionsWindowTest, ClearLeavesPicturesAndSecurity) {
    Fill();
    Choose(Field("menufield"), "Tired");
    Choose(Field("journalField"), "default");
    Choose(Field("picField"), "sunset");
    Choose(Field("securityField"), "Private");
    SetText(view->Music(), "Song");
    SetText(view->OtherMood(), "meh");
    Click(view->FindView("Clear"));
    // The window's thread holds the lock while it handles a message. Once the music field is seen
    // empty under the lock, the whole of "Clear" is done and the checks below can follow at once.
    ASSERT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        return view->Music()->Text()[0] == '\0';
    }));
    BAutolock lock(window);
    EXPECT_STREQ(view->OtherMood()->Text(), "");
    EXPECT_EQ(MarkedLabel(view->MoodMenu()), "");
    EXPECT_EQ(MarkedLabel(view->JournalMenu()), "");
    EXPECT_EQ(MarkedLabel(view->PictureMenu()), "sunset");
    EXPECT_EQ(MarkedLabel(view->SecurityMenu()), "Private");
    // "Clear" empties controls but leaves the collected options alone: "Tired" is no longer
    // marked, yet its id 3 is still pending.
    EXPECT_EQ(String(window->PendingOptions(), "mood_id"), "3");
}

TEST_F(PostOptionsWindowTest, ClearCurrentsAndTheCloseBoxResetEverything) {
    Fill();
    Choose(Field("menufield"), "Tired");
    Choose(Field("picField"), "sunset");
    SetText(view->Music(), "Song");
    SetText(view->Tags(), "cats");
    // The picture was chosen last, so its arrival means that the mood has arrived too. A choice
    // handled after the reset would fill the pending options again.
    ASSERT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        return window->PendingOptions().HasString("picture");
    }));
    {
        BAutolock lock(window);
        window->clearCurrents();
        EXPECT_STREQ(view->Music()->Text(), "");
        EXPECT_STREQ(view->Tags()->Text(), "");
        for (BPopUpMenu* menu :
             {view->MoodMenu(), view->JournalMenu(), view->PictureMenu(), view->SecurityMenu()})
            EXPECT_EQ(MarkedLabel(menu), "");
        // Unlike "Clear", this also drops the collected options and the picture and security
        // marks.
        EXPECT_TRUE(window->PendingOptions().IsEmpty());
    }
    // Options chosen before the reset are not handed over again.
    EXPECT_EQ(Save().CountNames(B_ANY_TYPE), 1);

    Choose(Field("securityField"), "Public");
    // The chosen item's own message is posted behind the choice; let it arrive before the close.
    ASSERT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        return window->PendingOptions().HasString("security");
    }));
    SetText(view->OtherMood(), "meh");
    // A quit request resets and hides this window but does not end it, so it can still be locked
    // and read below.
    window->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(WaitUntil([&] { return window->IsHidden(); }));
    BAutolock lock(window);
    EXPECT_STREQ(view->OtherMood()->Text(), "");
    EXPECT_EQ(MarkedLabel(view->SecurityMenu()), "");
    EXPECT_TRUE(window->PendingOptions().IsEmpty());
}

// No program answers for the player's signature, and no media player is on the session bus.
TEST_F(PostOptionsWindowTest, WithoutAPlayerTheTrackButtonChangesNothing) {
    SetText(view->Music(), "typed");
    Click(view->FindView("Button"));
    // The text and the log would look right before the click is handled as well, so the window has
    // to work through its queue first.
    Settle(window);
    BAutolock lock(window);
    EXPECT_STREQ(view->Music()->Text(), "typed");
    EXPECT_TRUE(app.log.Codes().empty());
}

TEST(PostOptionsTrackQuery, PutsTheTrackNameWithoutItsLastLowerCaseMp3) {
    SoundplayStandIn player;
    ApplicationThread runner(&player);
    auto* window = new DLPostOptionsWindow;
    window->Show();
    BTextControl* music = window->MainView()->Music();
    // The last ".mp3" is cut wherever it stands, not only at the end: "a.mp3.mp3" becomes "a.mp3"
    // and "b.mp3 (live)" becomes "b (live)". The order of rows matters, since the last one expects
    // the text left by the one before it.
    const std::pair<const char*, const char*> cases[] = {
        {"Song.mp3", "Song"},         {"Plain Song", "Plain Song"},
        {"Loud.MP3", "Loud.MP3"},     {"a.mp3.mp3", "a.mp3"},
        {"b.mp3 (live)", "b (live)"}, {"", "b (live)"},  // a reply without "name" changes nothing
    };
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(name);
        player.SetName(name);
        window->PostMessage(kMsgGetTrackName);
        Settle(window);
        BAutolock lock(window);
        EXPECT_STREQ(music->Text(), shown);
    }
    EXPECT_EQ(player.Asked(), "track[0] info ");
    QuitWindow(window);
}

namespace {

void PostGroups(BWindow* window, std::vector<std::pair<int32, const char*>> groups) {
    BMessage message(kMsgFriendGroups);
    // Numbers and names travel as two parallel lists in one message. The value at an index in one
    // belongs to the value at the same index in the other, so both must be added for each group.
    for (auto [number, name] : groups) {
        message.AddInt32(kGroupNumberField, number);
        message.AddString(kGroupNameField, name);
    }
    window->PostMessage(&message);
}

uint32 Mask(const BMessage& message) {
    uint32 mask = 0;
    // A missing mask reads as 0 too, so tests that need to know whether one was sent ask HasData.
    return message.FindUInt32(kAllowMaskField, &mask) == B_OK ? mask : 0;
}

std::vector<std::string> Ticked(BMenu* menu) {
    std::vector<std::string> ticked;
    // Several groups can be ticked at once, so every item is looked at; FindMarked would give just
    // one.
    for (int32 i = 0; i < menu->CountItems(); i++)
        if (menu->ItemAt(i)->IsMarked()) ticked.push_back(menu->ItemAt(i)->Label());
    return ticked;
}

}  // namespace

TEST_F(PostOptionsWindowTest, SaveHandsOverTheEntrysDateBackdatingAndComments) {
    SetText(view->EntryDate(), "2026-02-28 23:05");
    {
        BAutolock lock(window);
        view->BackdateBox()->SetValue(B_CONTROL_ON);
    }
    // "Allowed" comes last on purpose: it sends no field at all, so it has to remove the "A" that
    // the row before it left.
    const std::pair<const char*, const char*> comments[] = {
        {"Disabled", "disabled"},
        {"Screened from non-friends", "F"},
        {"Screened from everyone", "A"},
        {"Allowed", "(none)"},
    };
    for (const auto& [label, sent] : comments) {
        SCOPED_TRACE(label);
        Choose(Field("commentsField"), label);
        ASSERT_TRUE(WaitUntil([&] {
            BAutolock lock(window);
            return MarkedLabel(view->CommentsMenu()) == label;
        }));
        BMessage saved = Save();
        EXPECT_EQ(String(saved, kCommentsField), sent);
        // Date and box are set once before the loop and must come through all four saves.
        EXPECT_EQ(String(saved, kEntryDateField), "2026-02-28 23:05");
        EXPECT_TRUE(saved.HasBool(kBackdatedField));
    }
    BAutolock lock(window);
    window->clearCurrents();
    EXPECT_STREQ(view->EntryDate()->Text(), "");
    EXPECT_EQ(view->BackdateBox()->Value(), B_CONTROL_OFF);
    // The other menus lose their mark in a reset, while this one goes back to its default item.
    EXPECT_EQ(MarkedLabel(view->CommentsMenu()), "Allowed");
}

// Each date breaks a different rule: a day that February lacks, a month of one digit, text that is
// no date, and an hour past 23.
TEST_F(PostOptionsWindowTest, ADateThatIsNoneIsToldAndNothingIsHandedOver) {
    for (const char* date :
         {"2026-02-30 10:00", "2026-1-05 10:00", "yesterday", "2026-01-05 24:00"}) {
        SCOPED_TRACE(date);
        SetText(view->EntryDate(), date);
        Click(view->SaveButton());
        DismissAlert(be_app, "bad_entry_date",
                     "Type the entry date as YYYY-MM-DD HH:MM, for example 2027-01-03 09:30, or "
                     "leave it empty for the time of posting.");
        // The alert has to be gone before the next round, or that round could take it for its own.
        ASSERT_TRUE(WaitUntil([&] { return ShownAlert(be_app) == nullptr; }));
        EXPECT_FALSE(window->IsHidden());
        EXPECT_TRUE(app.log.Codes().empty());
    }
}

TEST_F(PostOptionsWindowTest, TickedGroupsAreAMaskThatPlainChoicesAndTheNextLogOnTrim) {
    PostGroups(window, {{3, "Book club"}, {1, "Family"}, {30, "Work"}});
    ASSERT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        return view->GroupsMenu()->CountItems() == 3;
    }));
    // Group items toggle on their own, so the second choice adds to the first.
    Choose(Field("securityField"), "Book club");
    Choose(Field("securityField"), "Work");
    BMessage saved = Save();
    EXPECT_EQ(String(saved, "security"), "usemask");
    // Group number n is bit n of the mask: 3 gives 8 and 30 gives 1073741824, together 1073741832.
    EXPECT_EQ(Mask(saved), (1u << 3) | (1u << 30));
    {
        BAutolock lock(window);
        EXPECT_EQ(Labels(view->GroupsMenu()),
                  (std::vector<std::string>{"Book club", "Family", "Work"}));
        EXPECT_EQ(MarkedLabel(view->SecurityMenu()), "Friend Groups");
    }

    // The next log-on no longer lists "Work": it is not sent, "Book club" stays ticked.
    PostGroups(window, {{3, "Book club"}, {1, "Family"}});
    // The new groups were posted before the click, so the window has them when it handles "Save".
    // Bit 30 is gone and 8 remains.
    saved = Save();
    EXPECT_EQ(Mask(saved), 1u << 3);
    {
        BAutolock lock(window);
        EXPECT_EQ(Ticked(view->GroupsMenu()), std::vector<std::string>{"Book club"});
    }
    // Unticking the last group leaves the entry to its writer alone.
    Choose(Field("securityField"), "Book club");
    saved = Save();
    EXPECT_EQ(String(saved, "security"), "private");
    EXPECT_FALSE(saved.HasData(kAllowMaskField, B_UINT32_TYPE));

    Choose(Field("securityField"), "Family");
    // A plain choice ends the use of groups: it clears the tick on "Family", and no mask is sent.
    Choose(Field("securityField"), "Public");
    saved = Save();
    EXPECT_EQ(String(saved, "security"), "public");
    EXPECT_FALSE(saved.HasData(kAllowMaskField, B_UINT32_TYPE));
    BAutolock lock(window);
    EXPECT_TRUE(Ticked(view->GroupsMenu()).empty());
}

TEST_F(PostOptionsWindowTest, ARestoredDraftShowsEveryChoice) {
    Fill();
    PostGroups(window, {{1, "Family"}, {3, "Book club"}});
    // The draft uses the same field names as a saved message. It is posted after the moods and
    // groups, so the menu items that its id and mask refer to are already there. The mask is 2 + 8
    // = 10, for groups 1 and 3.
    BMessage restore(kMsgRestorePostOptions);
    restore.AddString("mood_id", "1");
    restore.AddString("security", "usemask");
    restore.AddUInt32(kAllowMaskField, (1u << 1) | (1u << 3));
    restore.AddString(kTagsField, "cats, dogs");
    restore.AddString(kEntryDateField, "2026-01-05 07:03");
    restore.AddBool(kBackdatedField, true);
    restore.AddString(kCommentsField, "A");
    window->PostMessage(&restore);
    ASSERT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        return view->Tags()->Text()[0] != '\0';
    }));
    {
        BAutolock lock(window);
        EXPECT_EQ(MarkedLabel(view->MoodMenu()), "happy");
        EXPECT_STREQ(view->EntryDate()->Text(), "2026-01-05 07:03");
        EXPECT_EQ(view->BackdateBox()->Value(), B_CONTROL_ON);
        EXPECT_EQ(MarkedLabel(view->CommentsMenu()), "Screened from everyone");
        EXPECT_EQ(Ticked(view->GroupsMenu()), (std::vector<std::string>{"Family", "Book club"}));
    }
    // Saving at once, without touching a control, shows that the restored values are also ready to
    // be sent and not merely displayed.
    BMessage saved = Save();
    EXPECT_EQ(String(saved, kTagsField), "cats, dogs");
    EXPECT_EQ(String(saved, kEntryDateField), "2026-01-05 07:03");
    EXPECT_TRUE(saved.HasBool(kBackdatedField));
    EXPECT_EQ(String(saved, kCommentsField), "A");
    EXPECT_EQ(String(saved, "security"), "usemask");
    EXPECT_EQ(Mask(saved), (1u << 1) | (1u << 3));
}

// A picture with every control filled in, at the scale the test runs at (also run at twice the
// scale, tests/windows/CMakeLists.txt): the new rows must stand tidily below the others.
TEST_F(PostOptionsWindowTest, EveryControlStandsTidilyFilledIn) {
    Fill();
    PostGroups(window, {{1, "Family"}, {3, "Book club"}});
    // Choose looks its item up just once and fails if it is missing, so the groups must be in the
    // menu before "Family" is chosen.
    Settle(window);
    Choose(Field("securityField"), "Family");
    Choose(Field("commentsField"), "Screened from non-friends");
    SetText(view->Music(), "The Testers - Blue Song");
    SetText(view->OtherMood(), "content");
    SetText(view->Tags(), "birds, lake, winter");
    SetText(view->EntryDate(), "2026-12-24 18:30");
    {
        BAutolock lock(window);
        view->BackdateBox()->SetValue(B_CONTROL_ON);
    }
    // Both choices are handled after Choose returns; a picture taken earlier could miss them.
    ASSERT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        return MarkedLabel(view->CommentsMenu()) == "Screened from non-friends" &&
               MarkedLabel(view->SecurityMenu()) == "Friend Groups";
    }));
    window->UpdateIfNeeded();
    const double scale = GuiThread::Call([] { return qGuiApp->devicePixelRatio(); });
    // Each scale writes a file of its own, so the run at twice the scale does not replace the
    // picture of the normal one.
    const std::string name = scale > 1.5 ? "post-options-2x" : "post-options";
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath(name.c_str()).c_str()), B_OK);
}
