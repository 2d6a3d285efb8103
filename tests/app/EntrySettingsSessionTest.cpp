// What is set on the entry itself, end to end against the journal test server: the friend
// groups each log-on brings, the entry's date and the question before a past one goes out,
// comments, backdating, and a draft that brings all of it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BAlert.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMenuItem.h"
#include "BPopUpMenu.h"
#include "BTextControl.h"
#include "DLPostOptionsWindow.h"
#include "DLPostOptionsWindowMainView.h"
#include "DraftStore.h"
#include "JournalAppTest.h"
#include "MessageCodes.h"

namespace {

// The pairs a post sends after the Part's fixed ones, without those every request carries.
Keys PostPairs(const Keys& pairs) {
    Keys own;
    // The order of the request is kept, so the tests can rely on positions: the five date pairs,
    // "year" to "min", come first and the options after them.
    for (const auto& pair : pairs)
        if (pair.first != "user" && pair.first != "password" && pair.first != "clientversion" &&
            pair.first != "event" && pair.first != "subject" && pair.first != "mode")
            own.push_back(pair);
    return own;
}

// Labels of the marked items in menu order, top level only: a submenu's items are not looked into.
// The caller holds the lock of the menu's window.
std::vector<std::string> Ticked(BMenu* menu) {
    std::vector<std::string> ticked;
    for (int32 i = 0; i < menu->CountItems(); i++)
        if (menu->ItemAt(i)->IsMarked()) ticked.push_back(menu->ItemAt(i)->Label());
    return ticked;
}

// Every test starts logged on as "demo", so the friend groups of that log-on are already in the
// Post Options window.
class EntrySettingsSessionTest : public JournalAppTest {
protected:
    void SetUp() override {
        JournalAppTest::SetUp();
        Type("demo", "demo");
        LogOn();
    }

    // "Save" as the Post Options window hands it over, with the entry's own settings.
    void SaveOptions(const Keys& strings, uint32 allowMask = 0, bool backdated = false) {
        BMessage options(kMsgSavePostOptions);
        for (const auto& [name, value] : strings) options.AddString(name.c_str(), value);
        options.AddBool("autoformat", true);
        // Mask and backdating are added only when set; a message without them stands for no groups
        // and not backdated.
        if (allowMask != 0) options.AddUInt32(kAllowMaskField, allowMask);
        if (backdated) options.AddBool(kBackdatedField, true);
        harness.Post(&options);
    }

    void Send() {
        harness.Post(kMsgSendEvent);
        // The empty call runs behind the posted message, so on return the application has handled
        // the send.
        harness.OnAppThread([] {});
    }

    // Takes no lock itself: hold the Post Options window's lock while using the view's controls.
    DLPostOptionsWindowMainView* Options() { return app->PostOptionsWindow()->MainView(); }

    std::vector<std::string> GroupLabels() {
        BAutolock lock(app->PostOptionsWindow());
        return Labels(Options()->GroupsMenu());
    }

    // The same user returns, so what differs afterwards comes from what the server lists by then.
    void Relog() {
        harness.Post(kMsgLogOff);
        Type("demo", "demo");
        LogOn();
    }
};

}  // namespace

TEST_F(EntrySettingsSessionTest, TheEntrysSettingsAreSentOnceAndGoWithTheSuccess) {
    EXPECT_EQ(GroupLabels(), (std::vector<std::string>{"Book club", "Family"}));
    // Bits 1 and 3 are Family and Book club: 2 + 8 gives the "10" expected as "allowmask". The
    // tags are trimmed and the empty one between the commas is dropped, leaving "Über, two words".
    // The year 2099 keeps the date from being a past one.
    SaveOptions({{"security", "usemask"},
                 {kTagsField, " Über, , two words "},
                 {kEntryDateField, "2099-03-04 05:06"},
                 {kCommentsField, "disabled"}},
                (1u << 1) | (1u << 3), true);
    Write("Dated", "Later on");
    Send();
    EXPECT_EQ(PostPairs(BodyPairs(LastRequest())),
              (Keys{{"year", "2099"},
                    {"mon", "03"},
                    {"day", "04"},
                    {"hour", "05"},
                    {"min", "06"},
                    {"security", "usemask"},
                    {"allowmask", "10"},
                    {"prop_opt_preformatted", "0"},
                    {"prop_taglist", "%C3%9Cber%2C%20two%20words"},
                    {"prop_opt_backdated", "1"},
                    {"prop_opt_nocomments", "1"},
                    {"ver", "1"}}));
    const JournalAccount::Entry stored = server.Service().Account().entries.back();
    // The request carries no seconds; the stored time ends in ":00".
    EXPECT_EQ(stored.eventTime, "2099-03-04 05:06:00");
    EXPECT_EQ(stored.security, "usemask");
    EXPECT_EQ(stored.allowMask, 10u);
    const std::pair<std::string, std::string> tags{"taglist", "Über, two words"};
    EXPECT_NE(std::find(stored.properties.begin(), stored.properties.end(), tags),
              stored.properties.end());
    Write("Plain", "Now");
    Send();
    const Keys plain = PostPairs(BodyPairs(LastRequest()));
    // Skips the five date pairs, which now follow the clock. No security, tags, backdating or
    // comments pair may remain from the first post.
    EXPECT_EQ(Keys(plain.begin() + 5, plain.end()),
              (Keys{{"prop_opt_preformatted", "0"}, {"ver", "1"}}));
}

TEST_F(EntrySettingsSessionTest, APastDateAsksFirstAndCancelSendsNothing) {
    SaveOptions({{kEntryDateField, "2020-01-02 03:04"}});
    Write("Old", "From before");
    struct Case {
        int32 button;
        bool sent;
        bool backdated;
    };
    // Button index, whether a request goes out, and whether it is marked backdated.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Cancel runs on the settings made before the loop. A post that succeeds uses them up, so
        // without setting them again the last case would be dated now and no question would come.
        if (c.sent) {
            SaveOptions({{kEntryDateField, "2020-01-02 03:04"}});
            Write("Old", "From before");
        }
        const size_t before = server.ConnectionsAccepted();
        harness.Post(kMsgSendEvent);
        BAlert* alert = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (alert = ShownAlert(app)) != nullptr; }));
        EXPECT_STREQ(alert->Name(), "backdate");
        EXPECT_EQ(alert->Type(), B_WARNING_ALERT);
        EXPECT_EQ(std::string(alert->Text()),
                  "This entry is dated in the past. A journal takes an entry older than its "
                  "latest one only when it is backdated, which also keeps it off friends' "
                  "pages. Backdate it?");
        // Asserted, not just expected, because the buttons are reached by index below.
        ASSERT_EQ(alert->CountButtons(), 3);
        EXPECT_STREQ(alert->ButtonAt(0)->Label(), "Cancel");
        EXPECT_STREQ(alert->ButtonAt(1)->Label(), "Send As Dated");
        EXPECT_STREQ(alert->ButtonAt(2)->Label(), "Backdate");
        Click(alert->ButtonAt(c.button));
        // Waits until the application has dealt with the answer; only then do the connection count
        // and the writer's text show its outcome.
        harness.OnAppThread([] {});
        if (!c.sent) {
            EXPECT_EQ(server.ConnectionsAccepted(), before);
            EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"Old", "From before"}));
            continue;
        }
        const Keys sent = PostPairs(BodyPairs(LastRequest()));
        EXPECT_EQ(sent[0], (std::pair<std::string, std::string>{"year", "2020"}));
        // "Send As Dated" sends the old date without this pair; "Backdate" adds it, as a ticked
        // box would.
        const bool backdated =
            std::find(sent.begin(), sent.end(),
                      std::pair<std::string, std::string>{"prop_opt_backdated", "1"}) != sent.end();
        EXPECT_EQ(backdated, c.backdated);
    }
    // Backdated already, or dated now, nothing is asked.
    SaveOptions({{kEntryDateField, "2020-01-02 03:04"}}, 0, true);
    Write("Old", "Again");
    Send();
    EXPECT_FALSE(AnAlertIsShown());
    // A missing alert alone could also mean that nothing was sent; the stored text shows that the
    // entry went out.
    EXPECT_EQ(server.Service().Account().entries.back().event, "Again");
}

// The groups a log-on lists replace those of the one before; a draft's ticked group that the
// server no longer lists is not sent, and with none left the entry stays private.
TEST_F(EntrySettingsSessionTest, ARestoredDraftKeepsEverySettingButVanishedGroups) {
    SaveOptions({{"security", "usemask"},
                 {kTagsField, "cats, dogs"},
                 {kEntryDateField, "2099-01-02 03:04"},
                 {kCommentsField, "F"}},
                (1u << 1) | (1u << 3), true);
    TypeInto(app->WriterWindow()->EntryView(), "Kept");
    // The text has to be in the writer before the log-off, or the draft could be kept without it.
    ASSERT_TRUE(WaitUntil([&] { return WriterTexts().second == "Kept"; }));
    // Family, bit 1, is gone while Book club keeps bit 3, so of the saved mask 10 only the 8 still
    // has a group to tick.
    server.Service().SetFriendGroups({{3, "Book club", 10}, {4, "Neighbours", 5}});
    Relog();
    // The last number of a group sets its place: Neighbours with 5 comes before Book club with 10,
    // against both id and name order.
    EXPECT_EQ(GroupLabels(), (std::vector<std::string>{"Neighbours", "Book club"}));
    {
        // The block releases the lock before the next log-on, which refills this window's groups
        // menu.
        BAutolock lock(app->PostOptionsWindow());
        EXPECT_EQ(Ticked(Options()->GroupsMenu()), std::vector<std::string>{"Book club"});
        EXPECT_STREQ(Options()->SecurityMenu()->FindMarked()->Label(), "Friend Groups");
        EXPECT_STREQ(Options()->Tags()->Text(), "cats, dogs");
        EXPECT_STREQ(Options()->EntryDate()->Text(), "2099-01-02 03:04");
        EXPECT_EQ(Options()->BackdateBox()->Value(), B_CONTROL_ON);
        EXPECT_STREQ(Options()->CommentsMenu()->FindMarked()->Label(), "Screened from non-friends");
    }
    // Now neither saved bit has a listed group, and the new group 4 was never ticked.
    server.Service().SetFriendGroups({{4, "Neighbours", 5}});
    Relog();
    EXPECT_EQ(GroupLabels(), std::vector<std::string>{"Neighbours"});
    Send();
    Keys sent = PostPairs(BodyPairs(LastRequest()));
    // The date was checked in the window above, so only the options are compared. "private"
    // without an "allowmask" shows that losing the last group does not open the entry to more
    // readers.
    sent.erase(sent.begin(), sent.begin() + 5);
    EXPECT_EQ(sent, (Keys{{"security", "private"},
                          {"prop_opt_preformatted", "0"},
                          {"prop_taglist", "cats%2C%20dogs"},
                          {"prop_opt_backdated", "1"},
                          {"prop_opt_screening", "F"},
                          {"ver", "1"}}));
}
