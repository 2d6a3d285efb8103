// The program's main road against the journal test server over real sockets, with real widgets
// on the offscreen platform: logging on, choosing post options and posting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AppHarness.h"
#include "BAlert.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BMessenger.h"
#include "BPopUpMenu.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "BubbleHelper.h"
#include "CommandBlockManager.h"
#include "CredentialStore.h"
#include "DLAccount.h"
#include "DLLoginWindow.h"
#include "DLPostOptionsWindow.h"
#include "DLPostOptionsWindowMainView.h"
#include "DLSettings.h"
#include "DLSettingsViewNetwork.h"
#include "DLViewHistory.h"
#include "DLWriter.h"
#include "DraftKeeper.h"
#include "DraftStore.h"
#include "DraftTestSupport.h"
#include "ExchangeAlerts.h"
#include "FreePort.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "JournalAppTest.h"
#include "JournalTestServer.h"
#include "MessageCodes.h"
#include "PostEventRequest.h"
#include "SettingsFile.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"

namespace {

using Pairs = JournalService::Pairs;

// Must name the settings file the application itself saves: SettingsOnDisk opens it through a
// store of its own, and the checks for "test_marker" mean something only if both look at the same
// file.
constexpr char kSettingsPath[] = "x-ZVK/Quillbeam-Client";

// The pairs without the five date fields and the three every request carries.
Keys OwnPairs(const Keys& pairs) {
    // The order of the remaining pairs is kept, so a comparison with an expected list also checks
    // the order in which the program sends its keys.
    Keys own;
    for (const auto& pair : pairs) {
        // Names are matched whole: "user" is dropped here while "usejournal" stays. The values of
        // these keys vary with the clock, the account or the build, so the tests that need one
        // read it from the full pairs.
        static const char* skipped[] = {"year", "mon",  "day",      "hour",
                                        "min",  "user", "password", "clientversion"};
        if (std::find(std::begin(skipped), std::end(skipped), pair.first) == std::end(skipped))
            own.push_back(pair);
    }
    return own;
}

// A missing field comes back as "(none)" rather than as a null pointer, so a failed comparison
// prints something readable instead of building a string from null.
std::string StringOf(const BMessage& message, const char* name) {
    const char* value = nullptr;
    return message.FindString(name, &value) == B_OK ? value : "(none)";
}

// Captures what the program writes to standard output meanwhile.
class StdoutCapture {
public:
    // Works on the file descriptor and not on the stream, so what the application's threads print
    // is caught as well. The flush comes first: text still buffered from before would otherwise
    // end up in the captured file.
    StdoutCapture() : fPath(TestDirectories::Current().Root() + "/stdout.txt") {
        fflush(stdout);
        // Keeps a second descriptor of the real output, the only way back to it once dup2 has put
        // the file in its place.
        fSaved = dup(STDOUT_FILENO);
        int file = open(fPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDOUT_FILENO);
        close(file);
    }
    // To be called once for each capture: this is what gives standard output back and closes the
    // saved descriptor. Call it when the thread that prints has finished, or its line is missing
    // from the result.
    std::string Finish() {
        // Before the descriptor is switched back: printf text still in the buffer belongs in the
        // file and would otherwise come out on the restored output.
        fflush(stdout);
        dup2(fSaved, STDOUT_FILENO);
        close(fSaved);
        std::ifstream in(fPath);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string fPath;
    int fSaved;
};

// Adds to the shared fixture what these tests read and send repeatedly. The helpers that look into
// a window take its lock and drop it before they return, so WaitUntil can call them again and
// again while the window's own thread works in between.
class JournalSessionTest : public JournalAppTest {
protected:
    // The second line of a network alert for the test server: its host and port, and why.
    std::string AtTheServer(const std::string& why) const {
        return "\n127.0.0.1, port " + std::to_string(server.Port()) + ": " + why + ".";
    }

    // The labels come in menu order, so comparing them also checks the sorting. The log-on hands
    // the moods to this window's thread; call Settle on the window first, as LogOn does, or the
    // menu may still hold the earlier list.
    std::vector<std::string> MoodLabels() {
        BAutolock lock(app->PostOptionsWindow());
        return Labels(app->PostOptionsWindow()->MainView()->MoodMenu());
    }

    // True only when both fields are enabled, so waiting for its opposite succeeds as soon as one
    // of them is disabled.
    bool FieldsEnabled() {
        BAutolock lock(app->LoginWindow());
        return app->LoginWindow()->UsernameField()->IsEnabled() &&
               app->LoginWindow()->PasswordField()->IsEnabled();
    }

    // Reads the running application's settings, not the file. A missing record fails the test here
    // but still returns an empty message, so the caller's own checks run on and report too.
    BMessage SavedMoods() {
        BMessage record;
        EXPECT_EQ(harness.Settings().FindMessage("saved_moods", &record), B_OK);
        return record;
    }

    static BMessage SettingsOnDisk() {
        // A fresh store loaded from the file, so a change the application has made only in memory
        // does not show up. That difference is what the tests with "test_marker" rest on.
        SettingsFile store("Settings", kSettingsPath, B_USER_SETTINGS_DIRECTORY);
        EXPECT_EQ(store.Load(), B_OK);
        return store;
    }

    // A key put into the settings store in memory only: it reaches the file only when the
    // settings are saved.
    void MarkUnsavedSettings() {
        // The old marker is removed first because adding to a message appends: a second call would
        // leave two values under one name. The store belongs to the settings window, hence its
        // lock.
        harness.OnAppThread([&] {
            BAutolock lock(app->SettingsWindow());
            app->SettingsWindow()->Settings()->RemoveName("test_marker");
            app->SettingsWindow()->Settings()->AddBool("test_marker", true);
        });
    }

    // Options as the Post Options window's "Save" hands them over.
    void SaveOptions(const Keys& strings, bool autoformat) {
        // "autoformat" is left out when false, so its absence is what tells the application to
        // turn it off. The message is only posted; a test follows it with Send or waits for the
        // effect.
        BMessage options(kMsgSavePostOptions);
        for (const auto& [name, value] : strings) options.AddString(name.c_str(), value);
        if (autoformat) options.AddBool("autoformat", true);
        harness.Post(&options);
    }

    static std::optional<Draft> DraftOnDisk(const char* user) {
        // Every failed read gives nullopt, so a missing draft and one that cannot be read look the
        // same to the tests. The store is opened anew on each call and sees what is on disk at
        // that moment, which makes this fit for polling.
        Draft draft;
        std::string aside;
        if (DraftStore(DLApplication::DraftsFolder()).Read(user, &draft, &aside) != B_OK)
            return std::nullopt;
        return draft;
    }

    // "Send" as the writer sends it; returns once the post is over.
    void Send() {
        // The application thread does the exchange itself, so the empty function queued behind the
        // message runs only when the post is over. Where an alert is expected, post the message
        // and dismiss the alert instead: the thread waits in the alert, and this call would wait
        // with it.
        harness.Post(kMsgSendEvent);
        harness.OnAppThread([] {});
    }
};

}  // namespace

TEST_F(JournalSessionTest, FirstLogOnOpensTheWriterAndHandsOverEveryList) {
    Type("demo", "demo");
    // A real click instead of LogOn: the message first passes through the login window's thread,
    // so an empty function on the application thread could run ahead of it. Waiting for the writer
    // to appear closes that gap before the two calls that follow.
    Click(FindButton(app->LoginWindow(), "Log On"));
    ASSERT_TRUE(WaitUntil([&] { return !app->WriterWindow()->IsHidden(); }));
    harness.OnAppThread([] {});
    // The lists are posted to the Post Options window, which handles them on its own thread after
    // the log-on has ended. Without this the menus below could be read half filled.
    Settle(app->PostOptionsWindow());

    EXPECT_STREQ(app->WriterWindow()->Title(), "Demo Writer's Dayleaf");
    EXPECT_TRUE(app->LoginWindow()->IsHidden());
    EXPECT_TRUE(FieldsEnabled());
    const Keys sent = BodyPairs(LastRequest());
    const Keys expected = {{"mode", "login"},        {"getmoods", "0"}, {"getpickws", "1"},
                           {"getfriendgroups", "1"}, {"ver", "1"},      {"user", "demo"},
                           {"password", "demo"}};
    // Has to be an ASSERT: the next line takes seven pairs from the start and would run past the
    // end of a shorter request. Whatever the program sends after these seven is left open.
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(Keys(sent.begin(), sent.begin() + 7), expected);

    // Names are ordered by byte value, so the capital letter puts "Tired" before "excited".
    EXPECT_EQ(MoodLabels(), (std::vector<std::string>{"Tired", "excited", "happy", "sad"}));
    {
        DLPostOptionsWindowMainView* view = app->PostOptionsWindow()->MainView();
        BAutolock lock(app->PostOptionsWindow());
        EXPECT_EQ(Labels(view->JournalMenu()), (std::vector<std::string>{"default", "team_notes"}));
        EXPECT_EQ(Labels(view->PictureMenu()), (std::vector<std::string>{"portrait", "sunset"}));
        // Sorting must not part a name from its id: the first item is "Tired", whose id is 3, not
        // the 1 of the server's first mood.
        EXPECT_EQ(StringOf(*view->MoodMenu()->ItemAt(0)->Message(), "mood_id"), "3");
    }
    {
        BAutolock lock(app->AccountWindow());
        EXPECT_EQ(Labels(app->AccountWindow()->HistoryView()->JournalMenu()),
                  (std::vector<std::string>{"default", "team_notes"}));
    }

    // The record holds the moods in the server's order, and it is on disk.
    for (const BMessage& store : {harness.Settings(), SettingsOnDisk()}) {
        BMessage record;
        ASSERT_EQ(store.FindMessage("saved_moods", &record), B_OK);
        int16 count = 0, high = 0;
        record.FindInt16("mood_count", &count);
        record.FindInt16("high_mood_id", &high);
        EXPECT_EQ(count, 4);
        // The highest id is not the count: four moods came, the last with id 5. The next log-on
        // has to ask above 5; asking above 4 would bring that mood a second time.
        EXPECT_EQ(high, 5);
        EXPECT_EQ(StringOf(record, "mood_1_name"), "happy");
        EXPECT_EQ(StringOf(record, "mood_4_id"), "5");
        EXPECT_EQ(StringOf(store, "username"), "demo");
    }
}

// The marker shows whether a log-on wrote the settings file: it is put into memory only, so it
// turns up on disk exactly when something saves the store afterwards.
TEST_F(JournalSessionTest, LaterLogOnsAskAboveTheHighIdAndSaveOnlyWhenNewMoodsCame) {
    Type("demo", "demo");
    LogOn();
    harness.Post(kMsgLogOff);

    // Nothing new: the saved moods come again, and the settings are not written.
    MarkUnsavedSettings();
    LogOn();
    // Index 1 is "getmoods", which follows "mode" in the request. Its value is the high id saved
    // by the first log-on, where the first request sent 0.
    EXPECT_EQ(BodyPairs(LastRequest())[1], (std::pair<std::string, std::string>{"getmoods", "5"}));
    EXPECT_FALSE(SettingsOnDisk().HasBool("test_marker"));
    EXPECT_EQ(MoodLabels(), (std::vector<std::string>{"Tired", "excited", "happy", "sad"}));
    harness.Post(kMsgLogOff);

    // New moods are numbered behind the saved ones and mixed into one name order.
    server.QueueScriptedReply({{"success", "OK"},
                               {"name", "Demo Writer"},
                               {"mood_count", "2"},
                               {"mood_1_id", "9"},
                               {"mood_1_name", "Angry"},
                               {"mood_2_id", "7"},
                               {"mood_2_name", "bored"}});
    // The two new moods join the four saved ones as numbers 5 and 6, in the order the server sent
    // them. The high id becomes 9, the largest of all and not the last one received, which is 7.
    LogOn();
    EXPECT_TRUE(SettingsOnDisk().HasBool("test_marker"));
    EXPECT_EQ(MoodLabels(),
              (std::vector<std::string>{"Angry", "Tired", "bored", "excited", "happy", "sad"}));
    BMessage record = SavedMoods();
    int16 count = 0, high = 0;
    record.FindInt16("mood_count", &count);
    record.FindInt16("high_mood_id", &high);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(high, 9);
    EXPECT_EQ(StringOf(record, "mood_5_name"), "Angry");
    EXPECT_EQ(StringOf(record, "mood_6_id"), "7");
}

TEST_F(JournalSessionTest, TheWriterTitleFollowsTheNamesLastCharacter) {
    Type("demo", "demo");
    // The test for the final letter respects case: "James" takes a bare apostrophe, while "JAMES",
    // ending in a capital S, takes the full 's like "Kim".
    const std::pair<const char*, const char*> cases[] = {
        {"James", "James' Dayleaf"}, {"JAMES", "JAMES's Dayleaf"}, {"Kim", "Kim's Dayleaf"}};
    for (const auto& [name, title] : cases) {
        server.QueueScriptedReply({{"success", "OK"}, {"name", name}});
        LogOn();
        EXPECT_STREQ(app->WriterWindow()->Title(), title);
        harness.Post(kMsgLogOff);
    }
}

TEST_F(JournalSessionTest, ARefusalShowsTheErrorKeepsTheLoginWindowAndStillReplacesTheLists) {
    Type("demo", "demo");
    struct Case {
        Pairs reply;
        const char* alert;  // none: no alert
    };
    // A log-on counts as accepted only when "success" is exactly "OK" and a name came with it:
    // "ok" and "OK " are both refused. The server's "errmsg" is shown when there is one, even
    // beside an "OK" without a name. A refusal without a message ends without an alert.
    const Case cases[] = {
        {{{"success", "FAIL"}, {"errmsg", "Invalid password"}}, "Invalid password"},
        {{{"success", "ok"}, {"name", "Kim"}, {"errmsg", "lower case"}}, "lower case"},
        {{{"success", "OK "}, {"name", "Kim"}}, nullptr},
        {{{"success", "OK"}, {"errmsg", "no name"}}, "no name"},
        {{{"success", "OK"}}, "The server accepted the log-on but sent no account name."},
    };
    // One saved mood from a first log-on, delivered again by every refused attempt.
    server.QueueScriptedReply(
        {{"success", "FAIL"}, {"mood_count", "1"}, {"mood_1_id", "4"}, {"mood_1_name", "calm"}});
    // This reply fails without an "errmsg", so no alert holds the application thread and the plain
    // LogOn can return.
    LogOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply[0].second);
        server.QueueScriptedReply(c.reply);
        harness.Post(kMsgLogOn);
        // Dismissed before the empty function is queued: the application thread is still inside
        // the alert and would not get to it.
        if (c.alert != nullptr) DismissAlert("", c.alert);
        harness.OnAppThread([] {});
        Settle(app->PostOptionsWindow());
        EXPECT_FALSE(AnAlertIsShown());
        EXPECT_FALSE(app->LoginWindow()->IsHidden());
        EXPECT_TRUE(app->WriterWindow()->IsHidden());
        EXPECT_TRUE(FieldsEnabled());
        // The replies above carry no moods; "calm" comes from the saved record each time, which
        // shows that a refusal still delivers the lists.
        EXPECT_EQ(MoodLabels(), std::vector<std::string>{"calm"});
        BAutolock lock(app->PostOptionsWindow());
        // No "access_count" reads as 0: "default" alone.
        EXPECT_EQ(Labels(app->PostOptionsWindow()->MainView()->JournalMenu()),
                  std::vector<std::string>{"default"});
    }
}

TEST_F(JournalSessionTest, MissingCountsDeliverTheDefaultJournalAndNoPictures) {
    Type("demo", "demo");
    server.QueueScriptedReply({{"success", "OK"}, {"name", "Kim"}, {"pickw_count", "0"}});
    LogOn();
    // The view is fetched once and stays valid over both log-ons: they replace the items in its
    // menus and not the view.
    DLPostOptionsWindowMainView* view = app->PostOptionsWindow()->MainView();
    {
        BAutolock lock(app->PostOptionsWindow());
        EXPECT_EQ(Labels(view->JournalMenu()), std::vector<std::string>{"default"});
        EXPECT_EQ(view->PictureMenu()->CountItems(), 0);
        EXPECT_EQ(view->MoodMenu()->CountItems(), 0);
    }
    // A negative count delivers no journal at all, and the menu holds what was delivered.
    server.QueueScriptedReply({{"success", "OK"}, {"name", "Kim"}, {"access_count", "-1"}});
    LogOn();
    BAutolock lock(app->PostOptionsWindow());
    // The menu gets "default" plus the announced journals, one item more than the count: a count
    // of 1 gives two items, a missing count gives "default" alone, and -1 gives none.
    EXPECT_EQ(view->JournalMenu()->CountItems(), 0);
}

// The lists are rebuilt on every log-on while the user's marks have to survive. The steps cover a
// repeat of the same lists, a shorter list that grows again, and lists whose marked item has gone.
TEST_F(JournalSessionTest, EveryLogOnReplacesTheListsAndKeepsTheMarksThatComeAgain) {
    DLPostOptionsWindow* options = app->PostOptionsWindow();
    DLPostOptionsWindowMainView* view = options->MainView();
    auto marked = [](BMenu* menu) {
        BMenuItem* item = menu->FindMarked();
        return std::string(item != nullptr ? item->Label() : "(none)");
    };
    // Two log-ons, with Log Off between: each item once.
    Type("demo", "demo");
    LogOn();
    harness.Post(kMsgLogOff);
    LogOn();
    {
        BAutolock lock(options);
        EXPECT_EQ(Labels(view->MoodMenu()),
                  (std::vector<std::string>{"Tired", "excited", "happy", "sad"}));
        EXPECT_EQ(Labels(view->JournalMenu()), (std::vector<std::string>{"default", "team_notes"}));
        EXPECT_EQ(Labels(view->PictureMenu()), (std::vector<std::string>{"portrait", "sunset"}));
    }
    {
        BAutolock lock(app->AccountWindow());
        EXPECT_EQ(Labels(app->AccountWindow()->HistoryView()->JournalMenu()),
                  (std::vector<std::string>{"default", "team_notes"}));
    }

    // Chosen between a refused attempt and the log-on that follows: still marked after it.
    harness.Post(kMsgLogOff);
    // The refusal brings no "access_count", so the journal menu shrinks to "default" while the
    // moods still come from the saved record. That leaves "happy" and "default" to be marked
    // before the full lists arrive.
    server.QueueScriptedReply({{"success", "FAIL"}});
    LogOn();
    {
        BAutolock lock(options);
        EXPECT_EQ(Labels(view->JournalMenu()), std::vector<std::string>{"default"});
        view->MoodMenu()->FindItem("happy")->SetMarked(true);
        view->JournalMenu()->FindItem("default")->SetMarked(true);
    }
    LogOn();
    {
        BAutolock lock(options);
        EXPECT_EQ(Labels(view->JournalMenu()), (std::vector<std::string>{"default", "team_notes"}));
        EXPECT_EQ(marked(view->MoodMenu()), "happy");
        EXPECT_EQ(marked(view->JournalMenu()), "default");
        view->PictureMenu()->FindItem("sunset")->SetMarked(true);
    }

    // Another answer brings other lists: what it does not bring is gone, with its mark.
    server.QueueScriptedReply({{"success", "OK"},
                               {"name", "Kim"},
                               {"access_count", "1"},
                               {"access_1", "club"},
                               {"pickw_count", "1"},
                               {"pickw_1", "face"}});
    LogOn();
    // Taken only after LogOn has returned. Held during it, the lock would keep the window's thread
    // from handling the new lists, and the wait inside LogOn would not end.
    BAutolock lock(options);
    EXPECT_EQ(Labels(view->JournalMenu()), (std::vector<std::string>{"default", "club"}));
    EXPECT_EQ(Labels(view->PictureMenu()), std::vector<std::string>{"face"});
    EXPECT_EQ(marked(view->JournalMenu()), "default");
    // "sunset" was marked and is gone; the mark is dropped and does not pass to "face", the item
    // now in the menu.
    EXPECT_EQ(marked(view->PictureMenu()), "(none)");
    // The saved moods come with every log-on.
    EXPECT_EQ(marked(view->MoodMenu()), "happy");
}

// Thousands of moods in the server's order: the Mood menu, and what its pop-up shows, hold each
// once in name order; the next log-on's moods replace them, and choosing one of those sends its
// own id.
TEST_F(JournalSessionTest, ThousandsOfMoodsFillTheMoodMenuInOrderAndTheNextLogOnReplacesThem) {
    Type("demo", "demo");
    constexpr int kMoods = 5000;
    // Ids from first to last, names in an order of their own; the second batch's names fall
    // between the first's.
    auto reply = [](int firstId, const char* suffix) {
        Pairs pairs = {{"success", "OK"}, {"name", "Kim"}, {"mood_count", std::to_string(kMoods)}};
        for (int j = 1; j <= kMoods; j++) {
            char name[32];
            // 7919 and 5000 have no common factor, so the products run through 0 to 4999, each
            // once, in a scattered order: j = 1 gives "mood 2919", j = 2 gives "mood 0838". The
            // four padded digits make the order by bytes agree with the order by number.
            snprintf(name, sizeof(name), "mood %04d%s", j * 7919 % kMoods, suffix);
            const std::string key = "mood_" + std::to_string(j);
            pairs.push_back({key + "_id", std::to_string(firstId + j - 1)});
            pairs.push_back({key + "_name", name});
        }
        return pairs;
    };
    auto names = [](const Pairs& pairs) {
        std::vector<std::string> found;
        // Picks the mood names by the ending of their keys. The length test keeps the subtraction
        // from wrapping below zero and leaves out the account's own "name", which is shorter than
        // the ending.
        for (const auto& [key, value] : pairs)
            if (key.size() > 5 && key.compare(key.size() - 5, 5, "_name") == 0)
                found.push_back(value);
        return found;
    };
    auto* field = FindView<BMenuField>(app->PostOptionsWindow(), [](BMenuField* view) {
        return std::string(view->Name()) == "menufield";
    });
    ASSERT_NE(field, nullptr);
    // Reads the labels from the Qt menu behind the field, which may be touched only on the GUI
    // thread. It can lag behind the menu object that MoodLabels reads, so its contents are waited
    // for and not checked once.
    auto shown = [field] {
        return GuiThread::Call([widget = field->_Widget()] {
            std::vector<std::string> labels;
            for (QAction* action : widget->findChild<QPushButton*>()->menu()->actions())
                labels.push_back(action->text().toStdString());
            return labels;
        });
    };

    // The first batch has ids 1 to 5000 and the second 5001 to 10000, so the second lies above the
    // saved high id as new moods do. The " b" puts "mood 0001 b" between "mood 0001" and "mood
    // 0002", so each new name has to be merged in, not appended.
    const Pairs first = reply(1, ""), second = reply(kMoods + 1, " b");
    std::vector<std::string> expected = names(first);
    std::sort(expected.begin(), expected.end());
    server.QueueScriptedReply(first);
    LogOn();
    EXPECT_EQ(MoodLabels(), expected);
    EXPECT_TRUE(WaitUntil([&] { return shown() == expected; }));

    std::vector<std::string> more = names(second);
    // Both batches are expected, 10000 labels: the second log-on delivers the saved moods together
    // with the new ones, each once.
    expected.insert(expected.end(), more.begin(), more.end());
    std::sort(expected.begin(), expected.end());
    server.QueueScriptedReply(second);
    LogOn();
    EXPECT_EQ(MoodLabels(), expected);
    EXPECT_TRUE(WaitUntil([&] { return shown() == expected; }));

    // "mood 0001 b" came second: id kMoods + n, where n * 7919 % kMoods == 1, is n = 2679.
    GuiThread::Call([widget = field->_Widget()] {
        for (QAction* action : widget->findChild<QPushButton*>()->menu()->actions())
            if (action->text() == "mood 0001 b") action->trigger();
    });
    // The id is worked out as 5001 + 2679 - 1 = 7679, since 2679 * 7919 = 21215001 leaves 1 when
    // divided by 5000. The choice travels from the GUI thread to the window's thread before it
    // reaches the pending options, hence the wait.
    EXPECT_TRUE(WaitUntil([&] {
        BAutolock lock(app->PostOptionsWindow());
        return StringOf(app->PostOptionsWindow()->PendingOptions(), "mood_id") ==
               std::to_string(kMoods + 2679);
    }));
}

TEST_F(JournalSessionTest, AReplyWithoutSuccessShowsItsFirstLineAndChangesNothing) {
    const struct {
        const char* name;
        std::string raw;  // empty: the test server's reply without "success"
        // The text the alert quotes: the first line that is not blank, without what follows it.
        // The portal page opens with an empty line, which is skipped, and "more" in the last case
        // is left out.
        const char* began;
    } cases[] = {
        {"no success", "", "name"},
        {"a proxy's page behind a success status",
         "HTTP/1.1 200 OK\r\nContent-Length: 43\r\n\r\n\r\n<html><title>Portal "
         "login</title></html>\n",
         "<html><title>Portal login</title></html>"},
        // Shown as UTF-8: the control and the stray byte both become "?".
        {"bytes that are no HTTP reply", "\x01\xfe garbage\nmore", "?? garbage"},
    };
    Type("demo", "demo");
    // Set once for all three replies: if any one of them led to a save, the marker would be in the
    // file at the check behind the loop.
    MarkUnsavedSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.raw.empty())
            server.QueueBehaviour(JournalTestServer::Behaviour::kNoSuccess);
        else
            server.QueueRawReply(c.raw);
        harness.Post(kMsgLogOn);
        // No name is given for this alert, unlike the "neterror_alert" of a failed connection: an
        // answer did arrive, it just made no sense.
        DismissAlert("", std::string("The server's reply could not be understood.\nIt began: \"") +
                             c.began + "\"");
        harness.OnAppThread([] {});
        Settle(app->PostOptionsWindow());
        EXPECT_TRUE(FieldsEnabled());
        EXPECT_TRUE(app->WriterWindow()->IsHidden());
        EXPECT_EQ(MoodLabels().size(), 0u);
    }
    EXPECT_FALSE(SettingsOnDisk().HasBool("test_marker"));

    // A post the server answers so keeps the entry.
    LogOn();
    // The second half needs a working log-on first. The message is then posted directly and not
    // through Send, because the application thread will be waiting in the alert.
    Write("Kept", "Kept text");
    server.QueueBehaviour(JournalTestServer::Behaviour::kNoSuccess);
    harness.Post(kMsgSendEvent);
    DismissAlert("", "The server's reply could not be understood.\nIt began: \"itemid\"");
    harness.OnAppThread([] {});
    EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"Kept", "Kept text"}));
}

TEST_F(JournalSessionTest, ALogOnCutShortEndsInTheIncompleteAlertAndChangesNothing) {
    Type("demo", "demo");
    // The whole verdict came, but not the lists that the length announces.
    const std::string body = "success\nOK\nname\nKim\nmood_count\n1\nmood_1_id\n4\n";
    // The body holds 45 bytes of the 400 announced, so the alert has to say "after 45 of the 400
    // bytes announced". "success", "OK" and a name are among them, so a client that trusted the
    // verdict alone would log on here.
    server.QueueRawReply("HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n" + body);
    MarkUnsavedSettings();
    // Started before the log-on is posted and finished only after the exchange has ended, so that
    // the application's one line on standard output falls inside the capture.
    StdoutCapture output;
    harness.Post(kMsgLogOn);
    DismissAlert("neterror_alert",
                 std::string(kIncompleteAnswer) +
                     AtTheServer("the connection closed after " + std::to_string(body.size()) +
                                 " of the 400 bytes announced"));
    harness.OnAppThread([] {});
    Settle(app->PostOptionsWindow());
    EXPECT_EQ(output.Finish(), "response was null\n");
    EXPECT_TRUE(FieldsEnabled());
    EXPECT_TRUE(app->WriterWindow()->IsHidden());
    EXPECT_EQ(MoodLabels().size(), 0u);
    EXPECT_FALSE(SettingsOnDisk().HasBool("test_marker"));
    BMessage record = SavedMoods();
    // Starts at -1 so that a record without "mood_count" fails; the 0 expected below has to be
    // stored in the record.
    int16 count = -1;
    record.FindInt16("mood_count", &count);
    EXPECT_EQ(count, 0);
}

TEST_F(JournalSessionTest, NetworkAlertsNameTheHostPortAndReason) {
    Type("demo", "demo");
    server.QueueBehaviour(JournalTestServer::Behaviour::kCloseWithoutAnswer);
    StdoutCapture output;
    harness.Post(kMsgLogOn);
    DismissAlert("neterror_alert",
                 kClosedBeforeAnswer + AtTheServer("the connection was closed without an answer"));
    harness.OnAppThread([] {});
    EXPECT_EQ(output.Finish(), "response was null\n");
    EXPECT_TRUE(FieldsEnabled());
    EXPECT_FALSE(app->LoginWindow()->IsHidden());

    // Nothing listens where the settings point: the refusal, and a picture of it.
    const uint16 port = FreePort();
    harness.OnAppThread([&] {
        BAutolock lock(app->SettingsWindow());
        SettingsFile* store = app->SettingsWindow()->Settings();
        store->RemoveName("server_host");
        store->AddString("server_host", "127.0.0.1:" + std::to_string(port));
    });
    harness.Post(kMsgLogOn);
    BAlert* alert = nullptr;
    // The alert is fetched by hand because it has to stay up for the picture. The lock taken for
    // the picture ends with its block, before DismissAlert needs the alert to react.
    ASSERT_TRUE(WaitUntil([&] { return (alert = ShownAlert(app)) != nullptr; }));
    const std::string refused = std::string(kCantConnect) + "\n127.0.0.1, port " +
                                std::to_string(port) + ": Connection refused.";
    EXPECT_EQ(alert->Text(), refused);
    std::filesystem::create_directories(QB_SNAPSHOT_DIR);
    const std::string picture = std::string(QB_SNAPSHOT_DIR) + "/alert-connection-refused.png";
    {
        BAutolock lock(alert);
        EXPECT_EQ(WindowSnapshot::SavePng(alert, picture.c_str()), B_OK);
    }
    DismissAlert("neterror_alert", refused);
    harness.OnAppThread([] {});
}

TEST_F(JournalSessionTest, TheFieldsAreDisabledDuringTheExchange) {
    Type("demo", "demo");
    // The server accepts and stays silent, which keeps the exchange open long enough to observe
    // the fields. The wait of one second ends it, and the alert then says "1 second" in the
    // singular.
    server.QueueBehaviour(JournalTestServer::Behaviour::kSilence);
    {
        BAutolock lock(app->SettingsWindow());
        // The exchange waits as long as the "Wait " field says.
        app->SettingsWindow()->NetworkView()->WaitField()->SetText("1");
    }
    harness.Post(kMsgLogOn);
    ASSERT_TRUE(WaitUntil([&] { return !FieldsEnabled(); }));
    DismissAlert("neterror_alert", kNoAnswer + AtTheServer("no answer within 1 second"));
    harness.OnAppThread([] {});
    EXPECT_TRUE(FieldsEnabled());
}

TEST_F(JournalSessionTest, RememberPasswordKeepsThePasswordInTheKeyring) {
    if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no session bus";
    CredentialStore credentials("application/x-ZVK.Quillbeam-Client");
    // An entry left by an earlier run would make the lookup succeed without this log-on having
    // stored anything. The removal at the end takes the test's password out of the keyring again.
    credentials.Remove("demo");
    Type("demo", "demo", true);
    LogOn();
    std::string password;
    EXPECT_EQ(credentials.Lookup("demo", &password), B_OK);
    EXPECT_EQ(password, "demo");
    credentials.Remove("demo");
}

TEST_F(JournalSessionTest, PostsCarryTheOptionsAndSuccessEmptiesEverything) {
    Type("demo", "demo");
    LogOn();
    struct Case {
        Keys options;
        bool autoformat;
        Keys sentOptions;
    };
    // "friends" is sent as "usemask" with "allowmask" 1, and the journal "default" is not sent at
    // all. The program's order counts, not that of the options: the third case gives "security"
    // first, yet music and mood go out ahead of it. Values are percent-encoded down to "_" and
    // "-".
    const Case cases[] = {
        {{{"security", "friends"}, {"usejournal", "team_notes"}},
         true,
         {{"security", "usemask"}, {"allowmask", "1"}, {"usejournal", "team%5Fnotes"}}},
        {{{"security", "public"}, {"usejournal", "default"}}, false, {{"security", "public"}}},
        {{{"security", "private"}, {"music", "Song 2"}, {"mood_id", "3"}, {"picture", "sunset"}},
         true,
         {{"prop_current_music", "Song%202"},
          {"prop_current_moodid", "3"},
          {"security", "private"},
          {"prop_picture_keyword", "sunset"}}},
        {{{"mood_name", "so-so"}}, true, {{"prop_current_mood", "so%2Dso"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentOptions[0].second);
        SaveOptions(c.options, c.autoformat);
        Write("A subject", "Line one\nline two");
        Send();
        Keys expected = {{"mode", "postevent"},
                         {"event", "Line%20one%0Aline%20two"},
                         {"subject", "A%20subject"}};
        expected.insert(expected.end(), c.sentOptions.begin(), c.sentOptions.end());
        // The server's flag is the opposite of the option: autoformat on sends "0", off sends "1".
        expected.push_back({"prop_opt_preformatted", c.autoformat ? "0" : "1"});
        expected.push_back({"ver", "1"});
        EXPECT_EQ(OwnPairs(BodyPairs(LastRequest())), expected);
        EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"", ""}));
        // After a success the string options are back to null, which is why each case starts
        // without the ones before it. Autoformat is the exception and keeps its value.
        harness.OnAppThread([&] {
            for (const char* option :
                 {app->CurrentMusic(), app->CurrentMoodId(), app->CurrentMoodName(),
                  app->CurrentSecurity(), app->GetCurrentJournal(), app->CurrentPicture()})
                EXPECT_EQ(option, nullptr);
            EXPECT_EQ(app->Autoformat(), c.autoformat);
        });
    }
    // A post after a success carries only the fixed keys, and an empty entry with a subject is
    // still sent.
    Write("Only a subject", "");
    Send();
    // The "0" is what the last case left behind, since autoformat outlives a successful post.
    EXPECT_EQ(OwnPairs(BodyPairs(LastRequest())), (Keys{{"mode", "postevent"},
                                                        {"event", ""},
                                                        {"subject", "Only%20a%20subject"},
                                                        {"prop_opt_preformatted", "0"},
                                                        {"ver", "1"}}));
    const Keys dated = BodyPairs(LastRequest());
    const std::tm now = PostEventRequest::LocalNow();
    EXPECT_EQ(dated[3],
              (std::pair<std::string, std::string>{"year", std::to_string(now.tm_year + 1900)}));
    EXPECT_EQ(dated[4].first, "mon");
    EXPECT_EQ(dated[4].second.size(), 2u);
    const JournalAccount account = server.Service().Account();
    EXPECT_EQ(account.entries.back().event, "");
    // Five entries were posted: four from the cases and the one with only a subject. The first
    // case is therefore fifth from the end, the one sent to "team_notes".
    EXPECT_EQ(account.entries[account.entries.size() - 5].journal, "team_notes");
}

TEST_F(JournalSessionTest, ARefusedPostKeepsTheEntryAndTheOptions) {
    Type("demo", "demo");
    LogOn();
    SaveOptions({{"usejournal", "not_mine"}, {"security", "private"}}, true);
    Write("Kept", "Kept text");
    harness.Post(kMsgSendEvent);
    DismissAlert("", "You do not have access to that journal");
    // Read on the application thread, which also waits until the refused post has been fully dealt
    // with before the writer is looked at.
    harness.OnAppThread([&] {
        EXPECT_STREQ(app->GetCurrentJournal(), "not_mine");
        EXPECT_STREQ(app->CurrentSecurity(), "private");
    });
    EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"Kept", "Kept text"}));
}

TEST_F(JournalSessionTest, ATypedMoodBesideAChosenOneSendsTheChosenId) {
    Type("demo", "demo");
    LogOn();
    DLPostOptionsWindow* options = app->PostOptionsWindow();
    harness.Post(kMsgShowPostOptions);
    ASSERT_TRUE(WaitUntil([&] { return !options->IsHidden(); }));
    {
        BAutolock lock(options);
        options->MainView()->MoodMenu()->FindItem("happy")->Invoke();
    }
    // The chosen item sends its message to the window; it has to be handled before the typed mood
    // arrives, so that the order is first chosen, then typed.
    Settle(options);
    {
        BAutolock lock(options);
        options->MainView()->OtherMood()->SetText("typed");
    }
    Click(options->MainView()->SaveButton());
    ASSERT_TRUE(WaitUntil([&] { return options->IsHidden(); }));
    harness.OnAppThread([&] {
        // "happy" has id 1. The chosen id wins over the typed text, and the name has to be null,
        // or the post would carry both mood keys.
        EXPECT_STREQ(app->CurrentMoodId(), "1");
        EXPECT_EQ(app->CurrentMoodName(), nullptr);
    });
    Write("", "x");
    Send();
    const Keys sent = OwnPairs(BodyPairs(LastRequest()));
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        std::pair<std::string, std::string>{"prop_current_moodid", "1"}),
              sent.end());
    for (const auto& pair : sent) EXPECT_NE(pair.first, "prop_current_mood");
    // The post reset the window's controls.
    BAutolock lock(options);
    EXPECT_EQ(options->MainView()->MoodMenu()->FindMarked(), nullptr);
    EXPECT_TRUE(options->PendingOptions().IsEmpty());
}

TEST_F(JournalSessionTest, TheProxyFieldsOfTheSettingsWindowRouteTheExchange) {
    // The test server stands in for the proxy: it answers the absolute-form request itself.
    harness.OnAppThread([&] {
        BAutolock lock(app->SettingsWindow());
        SettingsFile* store = app->SettingsWindow()->Settings();
        store->RemoveName("server_host");
        // Nothing connects to this host: with the proxy on, the connection goes to the address and
        // port typed into the network view, where the test server listens. The name shows up only
        // inside the request.
        store->AddString("server_host", "journal.example:8080");
        store->RemoveName("use_proxy");
        store->AddBool("use_proxy", true);
    });
    {
        BAutolock lock(app->SettingsWindow());
        DLSettingsViewNetwork* network = app->SettingsWindow()->NetworkView();
        network->AddressField()->SetText("127.0.0.1");
        network->PortField()->SetText(std::to_string(server.Port()).c_str());
    }
    Type("demo", "demo");
    LogOn();
    EXPECT_FALSE(app->WriterWindow()->IsHidden());
    const std::string request = LastRequest();
    // A search backwards from position 0 can match only there, so this tests how the request
    // begins. Both the request line and "Host" must name the journal server and not the proxy.
    EXPECT_EQ(request.rfind("POST http://journal.example:8080/cgi-bin/log.cgi HTTP/1.1\r\n"
                            "Host: journal.example:8080\r\n",
                            0),
              0u)
        << request;
}

// Worker threads exchange while the application thread logs on and replaces the credentials.
TEST_F(JournalSessionTest, ExchangesOnOtherThreadsRunBesideALogOn) {
    Type("demo", "demo");
    std::vector<std::thread> workers;
    std::atomic<int> answered{0};
    for (int i = 0; i < 3; i++) {
        workers.emplace_back([&] {
            for (int j = 0; j < 3; j++) {
                CommandBlockManager block;
                block.SetValue("mode", "getfriends", false);
                // The reply is an array that the caller owns, and null stands for a failed
                // exchange. The workers only count, and the main thread checks the total after
                // joining them: three threads with three exchanges each make 9.
                std::unique_ptr<char[]> reply(app->SendCommand(&block));
                if (reply != nullptr) answered++;
            }
        });
    }
    LogOn();
    // Joined before the counter is read and before the vector goes: destroying a thread that can
    // still be joined ends the process.
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(answered.load(), 9);
    EXPECT_FALSE(app->WriterWindow()->IsHidden());
    // The windows registered their help texts with the application's one helper.
    BAutolock lock(app->PostOptionsWindow());
    EXPECT_STREQ(
        app->BubbleHelp()->GetHelp(app->PostOptionsWindow()->MainView()->FindView("securityField")),
        "Who should be allowed to see this post?");
}

// What the user types is on disk soon after, without the password; a successful post removes it.
TEST_F(JournalSessionTest, TypedTextReachesTheDiskAndASuccessfulPostRemovesIt) {
    Type("demo", "demo");
    LogOn();
    TypeInto(app->WriterWindow()->SubjectField()->TextView(), "Typed subject");
    TypeInto(app->WriterWindow()->EntryView(), "Typed line");
    SaveOptions({{"mood_id", "3"}, {"security", "friends"}}, true);
    // One read has to show subject, text and both options together, since an earlier write may
    // hold only part of what was typed.
    ASSERT_TRUE(WaitUntil([&] {
        std::optional<Draft> draft = DraftOnDisk("demo");
        return draft && draft->subject == "Typed subject" && draft->text == "Typed line" &&
               draft->options.moodId == "3" && draft->options.security == "friends";
    }));
    const std::string path = DraftStore(DLApplication::DraftsFolder()).PathOf("demo");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The user name and the password are both "demo", and nothing typed above contains that word,
    // so its absence shows that neither is stored in the file.
    EXPECT_EQ(FileBytes(path).find("demo"), std::string::npos);

    Send();
    EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(path); }));
}

TEST_F(JournalSessionTest, ARefusedPostKeepsTheDraftAndClearKeepsItUntilTheNextEdit) {
    Type("demo", "demo");
    LogOn();
    TypeInto(app->WriterWindow()->EntryView(), "Kept");
    SaveOptions({{"usejournal", "not_mine"}}, true);
    ASSERT_TRUE(WaitUntil([&] {
        std::optional<Draft> draft = DraftOnDisk("demo");
        return draft && draft->text == "Kept" && draft->options.journal == "not_mine";
    }));
    harness.Post(kMsgSendEvent);
    DismissAlert("", "You do not have access to that journal");
    // Flush writes what is pending at once instead of after the keeper's delay. The disk can then
    // be checked without waiting, and a draft that survives is not just one whose removal was
    // still to come.
    harness.OnAppThread([&] { EXPECT_EQ(app->Drafts()->Flush(), B_OK); });
    ASSERT_TRUE(DraftOnDisk("demo").has_value());
    EXPECT_EQ(DraftOnDisk("demo")->text, "Kept");

    Click(FindButton(app->WriterWindow(), "Clear"));
    EXPECT_TRUE(WaitUntil([&] {
        return WriterTexts() == std::pair<std::string, std::string>{"", ""};
    }));
    harness.OnAppThread([&] { EXPECT_EQ(app->Drafts()->Flush(), B_OK); });
    ASSERT_TRUE(DraftOnDisk("demo").has_value());
    EXPECT_EQ(DraftOnDisk("demo")->text, "Kept");
    // Emptying what the clear left is the next edit: the draft goes.
    TypeInto(app->WriterWindow()->EntryView(), "x");
    // The text is empty again as it was after "Clear", but this time an edit made it so, and an
    // edit is what counts: an empty entry reached by editing has no draft to keep.
    GuiThread::Call([widget = app->WriterWindow()->EntryView()->_Widget()] {
        QTest::keyClick(widget->Content(), Qt::Key_Backspace);
    });
    EXPECT_TRUE(WaitUntil([&] { return !DraftOnDisk("demo").has_value(); }));
}

// Log Off writes the leaving user's draft and empties the writer and the options; each user
// then finds his own draft, restored with its options and a note, and nobody else's.
TEST_F(JournalSessionTest, LogOffKeepsTheDraftAndEachUserFindsOnlyHisOwn) {
    Type("demo", "demo");
    LogOn();
    TypeInto(app->WriterWindow()->SubjectField()->TextView(), "Demo's subject");
    TypeInto(app->WriterWindow()->EntryView(), "Demo's entry");
    SaveOptions({{"mood_id", "3"}, {"music", "Song"}, {"security", "private"}}, true);
    // Waits until the keystrokes have reached the entry, and no longer: logging off before the
    // delayed write is what makes Log Off responsible for the draft.
    ASSERT_TRUE(WaitUntil([&] { return WriterTexts().second == "Demo's entry"; }));
    harness.Post(kMsgLogOff);
    harness.OnAppThread([&] {
        EXPECT_EQ(app->CurrentMoodId(), nullptr);
        EXPECT_EQ(app->CurrentMusic(), nullptr);
    });
    // Written by Log Off itself, not later.
    ASSERT_TRUE(DraftOnDisk("demo").has_value());
    EXPECT_EQ(DraftOnDisk("demo")->subject, "Demo's subject");
    EXPECT_EQ(DraftOnDisk("demo")->options.music, "Song");
    EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"", ""}));
    {
        BAutolock lock(app->PostOptionsWindow());
        EXPECT_TRUE(app->PostOptionsWindow()->PendingOptions().IsEmpty());
    }

    server.QueueScriptedReply({{"success", "OK"}, {"name", "Kim"}});
    Type("kim", "secret");
    LogOn();
    EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"", ""}));
    // A user without a draft gets no note about a restored entry, and nothing of the previous
    // user's text.
    EXPECT_EQ(Note(), "");
    TypeInto(app->WriterWindow()->EntryView(), "Kim's entry");
    ASSERT_TRUE(WaitUntil([&] { return WriterTexts().second == "Kim's entry"; }));
    harness.Post(kMsgLogOff);

    Type("demo", "demo");
    LogOn();
    EXPECT_EQ(WriterTexts(),
              (std::pair<std::string, std::string>{"Demo's subject", "Demo's entry"}));
    EXPECT_EQ(Note(), DLApplication::kDraftRestoredNote);
    harness.OnAppThread([&] {
        EXPECT_STREQ(app->CurrentMoodId(), "3");
        EXPECT_STREQ(app->CurrentMusic(), "Song");
        EXPECT_STREQ(app->CurrentSecurity(), "private");
    });
    {
        DLPostOptionsWindow* options = app->PostOptionsWindow();
        BAutolock lock(options);
        ASSERT_NE(options->MainView()->MoodMenu()->FindMarked(), nullptr);
        // The draft stores the mood's id. The menu has to find the item again by that id: 3 is
        // "Tired".
        EXPECT_STREQ(options->MainView()->MoodMenu()->FindMarked()->Label(), "Tired");
        EXPECT_STREQ(options->MainView()->SecurityMenu()->FindMarked()->Label(), "Private");
        EXPECT_STREQ(options->MainView()->Music()->Text(), "Song");
        EXPECT_EQ(StringOf(options->PendingOptions(), "mood_id"), "3");
    }
    // The note goes with the first edit.
    TypeInto(app->WriterWindow()->EntryView(), ".");
    ASSERT_TRUE(WaitUntil([&] { return Note().empty(); }));
    Send();
    const Keys sent = OwnPairs(BodyPairs(LastRequest()));
    // The restored options go out with the post though nobody touched the Post Options window
    // after this log-on, and the event ends with the full stop typed just before.
    const Keys expected = {{"mode", "postevent"},
                           {"event", "Demo%27s%20entry%2E"},
                           {"subject", "Demo%27s%20subject"},
                           {"prop_current_music", "Song"},
                           {"prop_current_moodid", "3"},
                           {"security", "private"},
                           {"prop_opt_preformatted", "0"},
                           {"ver", "1"}};
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(WaitUntil([&] { return !DraftOnDisk("demo").has_value(); }));
    // The successful post removes the draft of the user who posted; the other user's file is still
    // there.
    EXPECT_EQ(DraftOnDisk("kim")->text, "Kim's entry");
}

// A session that ends with SIGTERM quits as Quit does, so the draft is written too.
TEST_F(JournalSessionTest, QuittingKeepsTheDraftForTheNextStart) {
    // The fixture has already started the application for the first round. That round ends by
    // quitting it, so the second begins with a start of its own.
    for (bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "Quit");
        const std::string text = bySignal ? "Before the signal" : "Before quitting";
        if (bySignal) Start();
        Type("demo", "demo");
        LogOn();
        if (bySignal) {
            // The second round finds the first round's text restored in the writer. It has to go,
            // or the new text would be typed behind it and the comparison would fail.
            Click(FindButton(app->WriterWindow(), "Clear"));
            ASSERT_TRUE(WaitUntil([&] { return WriterTexts().second.empty(); }));
        }
        TypeInto(app->WriterWindow()->EntryView(), text.c_str());
        ASSERT_TRUE(WaitUntil([&] { return WriterTexts().second == text; }));
        // At once: the quit writes it, not the delay.
        if (bySignal) {
            // The signal goes to the test's own process, in which the application runs. The
            // harness then waits for the application to end by itself, before Quit is called as in
            // the other round.
            kill(getpid(), SIGTERM);
            ASSERT_TRUE(harness.WaitForEnd());
        }
        harness.Quit();
        ASSERT_TRUE(DraftOnDisk("demo").has_value());
        EXPECT_EQ(DraftOnDisk("demo")->text, text);
        Start();
        Type("demo", "demo");
        LogOn();
        EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"", text}));
        if (!bySignal) harness.Quit();
    }
}

// SIGTERM while the application thread waits in an alert (a refused post) quits as Quit does:
// the alert goes without an answer and the entry is kept as the draft.
TEST_F(JournalSessionTest, SigtermDuringAnAlertQuitsAndKeepsTheDraft) {
    Type("demo", "demo");
    LogOn();
    TypeInto(app->WriterWindow()->EntryView(), "Kept through the signal");
    ASSERT_TRUE(WaitUntil([&] { return WriterTexts().second == "Kept through the signal"; }));
    server.QueueScriptedReply({{"success", "FAIL"}, {"errmsg", "Try again later."}});
    harness.Post(kMsgSendEvent);
    BAlert* alert = nullptr;
    // The alert has to be up before the signal is sent: only then is the application thread known
    // to be waiting inside it. Nothing in this test answers the alert.
    ASSERT_TRUE(WaitUntil([&] { return (alert = ShownAlert(app)) != nullptr; }));
    EXPECT_STREQ(alert->Text(), "Try again later.");
    kill(getpid(), SIGTERM);
    ASSERT_TRUE(harness.WaitForEnd()) << "the quit waited for the alert";
    harness.Quit();
    ASSERT_TRUE(DraftOnDisk("demo").has_value());
    EXPECT_EQ(DraftOnDisk("demo")->text, "Kept through the signal");
}

namespace {

// Fills the file system that holds folder: a file of zeros grows until no byte more fits.
void FillDisk(const std::string& folder, const char* name) {
    // Opened for appending, so a second call goes on growing the same file into the room that has
    // become free since.
    std::ofstream filler(folder + "/" + name, std::ios::binary | std::ios::app);
    const std::string block(4096, '\0');
    // The flush after each block matters: a write may only reach the stream's buffer, and the full
    // disk shows when the buffer is handed to the system. Either failure ends the loop.
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
}

}  // namespace

// A quit while the latest draft cannot be written, the disk being full, asks first.
// "Don't Quit" keeps the program running, its exchanges included; "Quit Anyway" quits, leaving
// the last draft that was written.
TEST_F(JournalSessionTest, QuittingWithADraftAFullDiskRefusedAsksFirst) {
    const char* disk = getenv("QB_SMALL_DISK");
    if (disk == nullptr) GTEST_SKIP() << "no small file system to fill here";
    // The drafts folder follows from XDG_STATE_HOME, so the running application is stopped first
    // and started again with the variable pointing to the small disk.
    harness.Quit();
    const std::string state = std::string(disk) + "/state";
    std::filesystem::create_directories(state);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    Start();
    Type("demo", "demo");
    LogOn();
    TypeInto(app->WriterWindow()->EntryView(), "Kept");
    // The whole text on disk, so that no write of the keeper's takes room while the disk fills
    // and gives it back after.
    ASSERT_TRUE(WaitUntil([&] {
        const std::optional<Draft> draft = DraftOnDisk("demo");
        return draft && draft->text == "Kept";
    }));
    FillDisk(disk, "filler");
    const std::string full = "The draft cannot be saved: the disk is full.";
    // Posts the quit and answers its question. An ASSERT that fails in here leaves only this
    // lambda; the test itself goes on behind the call.
    auto quitAndAnswer = [&](const char* answer) {
        harness.Post(B_QUIT_REQUESTED);
        BAlert* alert = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (alert = ShownAlert(app)) != nullptr; }))
            << "the quit asked nothing";
        EXPECT_EQ(std::string(alert->Text()),
                  full + " If you quit now, the latest changes to your entry are lost.");
        EXPECT_EQ(alert->Type(), B_WARNING_ALERT);
        ASSERT_EQ(alert->CountButtons(), 2);
        EXPECT_STREQ(alert->ButtonAt(0)->Label(), "Quit Anyway");
        EXPECT_STREQ(alert->ButtonAt(1)->Label(), "Don't Quit");
        std::filesystem::create_directories(QB_SNAPSHOT_DIR);
        EXPECT_EQ(WindowSnapshot::SavePng(
                      alert, (std::string(QB_SNAPSHOT_DIR) + "/quit-unsaved-draft.png").c_str()),
                  B_OK);
        Click(FindButton(alert, answer));
    };
    TypeInto(app->WriterWindow()->EntryView(), " and more");
    // The note shows that a write has been tried and has failed. Quitting earlier might find the
    // draft merely pending.
    ASSERT_TRUE(WaitUntil([&] { return Note() == full; }));
    quitAndAnswer("Don't Quit");
    harness.OnAppThread([] {});
    EXPECT_FALSE(app->WriterWindow()->IsHidden());
    EXPECT_EQ(WriterTexts().second, "Kept and more");

    // The quit request's cancel is taken back: the entry still posts. Its draft goes, which
    // frees room; the disk is filled again.
    harness.Post(kMsgSendEvent);
    harness.OnAppThread([] {});
    EXPECT_NE(LastRequest().find("event=Kept%20and%20more"), std::string::npos) << LastRequest();
    EXPECT_EQ(WriterTexts().second, "");
    // The draft has to be gone before the disk is filled again: room freed afterwards would let
    // the next draft be written, and the quit would have nothing to ask.
    ASSERT_TRUE(WaitUntil([&] { return !DraftOnDisk("demo").has_value(); }));
    FillDisk(disk, "filler");

    TypeInto(app->WriterWindow()->EntryView(), "Last words");
    ASSERT_TRUE(WaitUntil([&] { return Note() == full; }));
    quitAndAnswer("Quit Anyway");
    ASSERT_TRUE(harness.WaitForEnd());
    harness.Quit();
    // The first draft went with the post and the later text never fitted on the disk, so "Quit
    // Anyway" leaves no file at all.
    EXPECT_FALSE(DraftOnDisk("demo").has_value()) << "nothing was written after the post";
    std::filesystem::remove(std::string(disk) + "/filler");
}

// A damaged draft is moved aside at log-on and the writer starts empty; a folder that cannot be
// written shows a note in the writer until a write succeeds, also across a Clear that cannot
// remove the draft either.
TEST_F(JournalSessionTest, DraftTroubleNeitherStopsTheProgramNorTheTyping) {
    // The folder is made here because the damaged file has to lie in it before the log-on looks
    // for a draft.
    const std::string folder = DLApplication::DraftsFolder();
    std::filesystem::create_directories(folder);
    const std::string path = DraftStore(folder).PathOf("demo");
    WriteBytes(path, "QBDR and then nothing that holds");
    // Switched on just before the log-on and read right after it, since the message about the
    // damaged file is printed while the log-on runs. It gives the full path, whereas the writer's
    // note gives only the file's name.
    testing::internal::CaptureStderr();
    Type("demo", "demo");
    LogOn();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is damaged; it was moved to " + path + ".damaged"), std::string::npos)
        << said;
    EXPECT_EQ(Note(), "Your unsent entry is damaged; it was set aside as " +
                          std::filesystem::path(path).filename().string() + ".damaged.");
    {
        BAutolock lock(app->WriterWindow());
        ASSERT_EQ(WindowSnapshot::SavePng(app->WriterWindow(),
                                          SnapshotPath("writer-draft-set-aside").c_str()),
                  B_OK);
    }
    EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_FALSE(app->WriterWindow()->IsHidden());

    TypeInto(app->WriterWindow()->EntryView(), "Kept");
    // A good draft has to be on disk before the folder is closed, so that "Clear" below meets a
    // file it cannot remove.
    ASSERT_TRUE(WaitUntil([&] { return DraftOnDisk("demo").has_value(); }));
    {
        // The folder is read-only as long as this object lives; the end of the block makes it
        // writable again for the last part.
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.Holds()) GTEST_SKIP() << "no way to make a folder read-only here";
        const std::string trouble = "The draft cannot be saved: its folder cannot be written.";
        TypeInto(app->WriterWindow()->EntryView(), " more");
        EXPECT_TRUE(WaitUntil([&] { return Note() == trouble; }));
        Click(FindButton(app->WriterWindow(), "Clear"));
        EXPECT_TRUE(WaitUntil([&] { return WriterTexts().second.empty(); }));
        // The trouble is still unsolved, so its note stays where "Clear" otherwise writes "Entry
        // cleared."
        EXPECT_EQ(Note(), trouble);
        TypeInto(app->WriterWindow()->EntryView(), "Typed");
        TypeInto(app->WriterWindow()->EntryView(), " on");
        EXPECT_TRUE(WaitUntil([&] { return WriterTexts().second == "Typed on"; }));
        EXPECT_EQ(Note(), trouble);
    }
    // A further edit is what leads to the next write. Once that succeeds the note goes, and the
    // file holds the whole text, including what was typed while nothing could be saved.
    TypeInto(app->WriterWindow()->EntryView(), "!");
    EXPECT_TRUE(WaitUntil([&] { return Note().empty(); }));
    ASSERT_TRUE(DraftOnDisk("demo").has_value());
    EXPECT_EQ(DraftOnDisk("demo")->text, "Typed on!");
}
