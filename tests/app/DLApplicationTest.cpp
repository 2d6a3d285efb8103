#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "BAutolock.h"
#include "BCheckBox.h"
#include "BScreen.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "CredentialStore.h"
#include "DLAboutWindow.h"
#include "DLAccount.h"
#include "DLApplication.h"
#include "DLArchiveWindow.h"
#include "DLEventEditor.h"
#include "DLLoginWindow.h"
#include "DLPostOptionsWindow.h"
#include "DLSettings.h"
#include "DLWriter.h"
#include "MessageCodes.h"
#include "PostOptionLimits.h"
#include "SettingsFile.h"
#include "TypeConstants.h"

namespace {

// The name the keyring entries are looked up under. It has to match the one the application stores
// with, or the lookups after a quit would find nothing.
constexpr char kSignature[] = "application/x-ZVK.Quillbeam-Client";
// Where the program keeps its settings, named here because no application runs meanwhile.
constexpr char kSettingsPath[] = "x-ZVK/Quillbeam-Client";

// The keyring is reached over the session bus, so without an address for one the password test is
// skipped instead of failing.
bool HaveSessionBus() { return getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr; }

// What the login window shows, read with its lock held.
struct LoginFields {
    // Owned strings, not pointers into the controls, so the values stay valid once the window is
    // unlocked and even after the harness is gone.
    std::string username;
    std::string password;
    bool remember;
};

// Reads the three controls under one lock, so they belong to the same moment. The returned strings
// are built before the lock is released.
LoginFields ReadLogin(DLLoginWindow* window) {
    BAutolock lock(window);
    return {window->UsernameField()->Text(), window->PasswordField()->Text(),
            window->RememberPasswordBox()->Value() == B_CONTROL_ON};
}

// Writes a settings file as an earlier run would have left it.
void WriteSettings(const std::function<void(BMessage*)>& fill) {
    // The settings directory follows XDG_CONFIG_HOME, so FreshConfigDirectory must have run first.
    // Otherwise this would write into whichever configuration directory was set before.
    SettingsFile store("Settings", kSettingsPath, B_USER_SETTINGS_DIRECTORY);
    // A failed ASSERT leaves only this helper, not the test that called it. The failure is
    // recorded, but the test goes on with whatever file is there.
    ASSERT_EQ(store.InitCheck(), B_OK);
    fill(&store);
    ASSERT_EQ(store.Save(), B_OK);
}

// Loads the file anew and returns its message part by value, so the caller keeps a snapshot that
// later starts and quits don't change. Call it only once the harness has ended, since the quit is
// what records the final values.
BMessage ReadSettingsFile() {
    SettingsFile store("Settings", kSettingsPath, B_USER_SETTINGS_DIRECTORY);
    EXPECT_EQ(store.Load(), B_OK);
    return store;
}

BPoint PointOf(const BMessage& store, const char* key) {
    // No test expects (-1, -1), so a missing key fails both here and in the caller's comparison,
    // and the key name in the message tells which one it was.
    BPoint point(-1, -1);
    EXPECT_EQ(store.FindPoint(key, &point), B_OK) << key;
    return point;
}

std::string StringOf(const BMessage& store, const char* key) {
    const char* value = nullptr;
    EXPECT_EQ(store.FindString(key, &value), B_OK) << key;
    return value != nullptr ? value : "<none>";
}

bool BoolOf(const BMessage& store, const char* key) {
    bool value = false;
    // The found check matters here: a missing key would also give false, and an EXPECT_FALSE in
    // the caller would pass without it.
    EXPECT_EQ(store.FindBool(key, &value), B_OK) << key;
    return value;
}

}  // namespace

TEST(DLApplication, FirstStartAddsEveryDefaultAndShowsOnlyTheLoginWindow) {
    AppHarness::FreshConfigDirectory();
    AppHarness harness;
    harness.Start();
    TestApplication* app = harness.App();

    BMessage store = harness.Settings();
    EXPECT_EQ(StringOf(store, "username"), "");
    EXPECT_FALSE(BoolOf(store, "save_password"));
    EXPECT_EQ(StringOf(store, "password"), "");
    EXPECT_TRUE(BoolOf(store, "autoformat"));
    EXPECT_EQ(StringOf(store, "server_host"), "www.dayleaf.com");
    BMessage moods;
    ASSERT_EQ(store.FindMessage("saved_moods", &moods), B_OK);
    EXPECT_EQ(moods.what, FourCC("smod"));
    int16 count = -1, high = -1;
    EXPECT_EQ(moods.FindInt16("mood_count", &count), B_OK);
    EXPECT_EQ(moods.FindInt16("high_mood_id", &high), B_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(high, 0);
    for (const char* key :
         {"login_window_origin", "settings_window_origin", "writer_window_origin",
          "account_window_origin", "eventeditor_window_origin", "archive_window_origin"})
        EXPECT_EQ(PointOf(store, key), BPoint(200, 200)) << key;
    EXPECT_EQ(PointOf(store, "writer_window_size"), BPoint(367, 187));
    EXPECT_EQ(PointOf(store, "eventeditor_window_size"), BPoint(395, 307));
    // The Archive's 380 under its 17-high menu bar.
    EXPECT_EQ(PointOf(store, "archive_window_size"), BPoint(520, 397));
    // The window keys come in the order the windows are placed, each size before its place, the
    // Archive's last.
    std::vector<std::string> placed;
    char* name = nullptr;
    type_code type;
    for (int32 i = 0; store.GetInfo(B_POINT_TYPE, i, &name, &type) == B_OK; i++)
        placed.push_back(name);
    EXPECT_EQ(placed,
              (std::vector<std::string>{"login_window_origin", "settings_window_origin",
                                        "writer_window_size", "writer_window_origin",
                                        "account_window_origin", "eventeditor_window_size",
                                        "eventeditor_window_origin", "postoptions_window_origin",
                                        "archive_window_size", "archive_window_origin"}));

    EXPECT_EQ(app->LoginWindow()->Frame().LeftTop(), BPoint(200, 200));
    EXPECT_FALSE(app->LoginWindow()->IsHidden());
    for (BWindow* window :
         {static_cast<BWindow*>(app->AccountWindow()), static_cast<BWindow*>(app->SettingsWindow()),
          static_cast<BWindow*>(app->WriterWindow()), static_cast<BWindow*>(app->EventEditor()),
          static_cast<BWindow*>(app->PostOptionsWindow()),
          static_cast<BWindow*>(app->AboutWindow()), static_cast<BWindow*>(app->ArchiveWindow())})
        EXPECT_TRUE(window->IsHidden()) << window->Title();
    EXPECT_EQ(app->WriterWindow()->Bounds().RightBottom(), BPoint(367, 187));
    EXPECT_EQ(app->EventEditor()->Bounds().RightBottom(), BPoint(395, 307));

    LoginFields login = ReadLogin(app->LoginWindow());
    EXPECT_EQ(login.username, "");
    EXPECT_EQ(login.password, "");
    EXPECT_FALSE(login.remember);
    {
        BAutolock lock(app->PostOptionsWindow());
        EXPECT_EQ(app->PostOptionsWindow()->AutoFormatBox()->Value(), B_CONTROL_ON);
    }
    harness.OnAppThread([&] {
        EXPECT_TRUE(app->Autoformat());
        EXPECT_EQ(app->GetCurrentJournal(), nullptr);
        EXPECT_EQ(app->CurrentMoodId(), nullptr);
    });
}

TEST(DLApplication, QuitRecordsEveryWindowHiddenOrNotAndRestartPlacesThem) {
    AppHarness::FreshConfigDirectory();
    {
        AppHarness harness;
        harness.Start();
        TestApplication* app = harness.App();
        // Placed while hidden, as start-up places them; then the writer is shown, while the
        // Account Manager and the Event Editor stay hidden.
        harness.OnAppThread([&] {
            app->WriterWindow()->MoveTo(310, 320);
            app->WriterWindow()->ResizeTo(420, 260);
            app->AccountWindow()->MoveTo(40, 50);
            app->EventEditor()->MoveTo(60, 70);
            app->EventEditor()->ResizeTo(500, 340);
            app->SettingsWindow()->MoveTo(80, 90);
            app->ArchiveWindow()->MoveTo(100, 110);
            app->ArchiveWindow()->ResizeTo(600, 400);
        });
        harness.Post(kMsgShowWriter);
        harness.OnAppThread([] {});
        EXPECT_FALSE(app->WriterWindow()->IsHidden());
        EXPECT_TRUE(app->AccountWindow()->IsHidden());
        EXPECT_TRUE(app->EventEditor()->IsHidden());
    }

    BMessage saved = ReadSettingsFile();
    EXPECT_EQ(PointOf(saved, "writer_window_origin"), BPoint(310, 320));
    EXPECT_EQ(PointOf(saved, "writer_window_size"), BPoint(420, 260));
    EXPECT_EQ(PointOf(saved, "account_window_origin"), BPoint(40, 50));
    EXPECT_EQ(PointOf(saved, "eventeditor_window_origin"), BPoint(60, 70));
    EXPECT_EQ(PointOf(saved, "eventeditor_window_size"), BPoint(500, 340));
    EXPECT_EQ(PointOf(saved, "settings_window_origin"), BPoint(80, 90));
    EXPECT_EQ(PointOf(saved, "login_window_origin"), BPoint(200, 200));
    EXPECT_EQ(PointOf(saved, "archive_window_origin"), BPoint(100, 110));
    EXPECT_EQ(PointOf(saved, "archive_window_size"), BPoint(600, 400));

    AppHarness again;
    again.Start();
    TestApplication* app = again.App();
    EXPECT_EQ(app->WriterWindow()->Frame().LeftTop(), BPoint(310, 320));
    EXPECT_EQ(app->WriterWindow()->Bounds().RightBottom(), BPoint(420, 260));
    EXPECT_EQ(app->AccountWindow()->Frame().LeftTop(), BPoint(40, 50));
    EXPECT_EQ(app->EventEditor()->Frame().LeftTop(), BPoint(60, 70));
    EXPECT_EQ(app->EventEditor()->Bounds().RightBottom(), BPoint(500, 340));
    EXPECT_EQ(app->SettingsWindow()->Frame().LeftTop(), BPoint(80, 90));
    EXPECT_EQ(app->ArchiveWindow()->Frame().LeftTop(), BPoint(100, 110));
    EXPECT_EQ(app->ArchiveWindow()->Bounds().RightBottom(), BPoint(600, 400));
    EXPECT_TRUE(app->WriterWindow()->IsHidden()) << "only the login window opens";
}

TEST(DLApplication, RememberPasswordOffStartsWithAnEmptyPasswordField) {
    AppHarness::FreshConfigDirectory();
    WriteSettings([](BMessage* store) {
        store->AddString("username", "carol-off");
        store->AddBool("save_password", false);
        // A password left by an earlier version is not used while the box is off.
        store->AddString("password", "left-over");
    });
    {
        AppHarness harness;
        harness.Start();
        LoginFields login = ReadLogin(harness.App()->LoginWindow());
        EXPECT_EQ(login.username, "carol-off");
        EXPECT_EQ(login.password, "");
        EXPECT_FALSE(login.remember);
        // The application's own user name must follow the file as well, not just the text in the
        // login field.
        harness.OnAppThread([&] { EXPECT_EQ(harness.App()->UserName(), "carol-off"); });
    }
    BMessage saved = ReadSettingsFile();
    EXPECT_FALSE(BoolOf(saved, "save_password"));
    // The quit overwrites the old "left-over" value with an empty string, so a password that was
    // not to be remembered does not stay in the file.
    EXPECT_EQ(StringOf(saved, "password"), "");
    EXPECT_EQ(StringOf(saved, "username"), "carol-off");
}

// An old settings file with the password in the clear still fills the field; the quit moves
// the password to the keyring and clears it from the file; the next start reads the keyring.
TEST(DLApplication, RememberedPasswordMovesFromAnOldSettingsFileToTheKeyring) {
    if (!HaveSessionBus()) GTEST_SKIP() << "needs the keyring of scripts/test-session.sh";
    const char* user = "dora-remembers";
    // The keyring is not renewed with the settings directory. An entry left by an interrupted run
    // could otherwise supply the password in place of the file.
    CredentialStore(kSignature).Remove(user);
    AppHarness::FreshConfigDirectory();
    WriteSettings([&](BMessage* store) {
        store->AddString("username", user);
        store->AddBool("save_password", true);
        store->AddString("password", "hunter2");
    });
    {
        AppHarness harness;
        harness.Start();
        LoginFields login = ReadLogin(harness.App()->LoginWindow());
        EXPECT_EQ(login.password, "hunter2");
        EXPECT_TRUE(login.remember);
        harness.OnAppThread([&] { EXPECT_EQ(harness.App()->Password(), "hunter2"); });
    }
    BMessage saved = ReadSettingsFile();
    EXPECT_TRUE(BoolOf(saved, "save_password"));
    // The file must end up with an empty password while "save_password" stays true, because that
    // flag is what lets the next start ask the keyring.
    EXPECT_EQ(StringOf(saved, "password"), "");
    std::string kept;
    ASSERT_EQ(CredentialStore(kSignature).Lookup(user, &kept), B_OK);
    EXPECT_EQ(kept, "hunter2");

    {
        AppHarness harness;
        harness.Start();
        LoginFields login = ReadLogin(harness.App()->LoginWindow());
        EXPECT_EQ(login.password, "hunter2") << "from the keyring: the file holds none";
        EXPECT_TRUE(login.remember);
        // Turning the box off forgets the password at quit.
        BAutolock lock(harness.App()->LoginWindow());
        // The lock is declared after the harness, so at the closing brace it is released first.
        // The other way round, the quit would begin while this thread still held the login window.
        harness.App()->LoginWindow()->RememberPasswordBox()->SetValue(B_CONTROL_OFF);
    }
    // The entry itself must be gone. Clearing the flag alone would leave the password in the
    // keyring.
    EXPECT_EQ(CredentialStore(kSignature).Lookup(user, &kept), B_ENTRY_NOT_FOUND);
    EXPECT_FALSE(BoolOf(ReadSettingsFile(), "save_password"));

    AppHarness harness;
    harness.Start();
    LoginFields login = ReadLogin(harness.App()->LoginWindow());
    EXPECT_EQ(login.password, "");
    EXPECT_FALSE(login.remember);
}

// Tests the cutting function directly, so no application is started.
TEST(DLApplication, CurrentOptionsAreCutAtACharacterBoundary) {
    struct Case {
        std::string text;
        // The limit counts bytes, not characters, and leaves out the terminating zero. For
        // example, 14 digits and a two-byte "é" make 16 bytes, so with a limit of 15 the whole "é"
        // is dropped and 14 bytes remain. With 13 digits it ends exactly at byte 15 and stays.
        size_t limit;
        std::string expected;
    } cases[] = {
        {"", 15, ""},
        {"123456789012345", 15, "123456789012345"},
        {"1234567890123456", 15, "123456789012345"},
        // "é" is two bytes, at 14 and 15: keeping byte 14 alone would split it.
        {"12345678901234\xc3\xa9", 15, "12345678901234"},
        {"1234567890123\xc3\xa9x", 15, "1234567890123\xc3\xa9"},
        // A four-byte character straddling the limit goes whole.
        {std::string(125, 'a') + "\xf0\x9f\x98\x80", 127, std::string(125, 'a')},
        {std::string(123, 'a') + "\xf0\x9f\x98\x80", 127,
         std::string(123, 'a') + "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutToCharacterBoundary(c.text.c_str(), c.limit), c.expected) << c.text;
}

TEST(DLApplication, PostOptionsMessagesSetTheCurrentOptions) {
    AppHarness::FreshConfigDirectory();
    AppHarness harness;
    harness.Start();
    TestApplication* app = harness.App();
    auto text = [](const char* value) { return std::string(value != nullptr ? value : "<none>"); };

    BMessage full(kMsgSavePostOptions);
    full.AddString("mood_id", "12");
    full.AddString("mood_name", "sleepy");
    full.AddString("music", "a song");
    full.AddString("usejournal", "community");
    full.AddString("picture", "cat");
    full.AddString("security", "friends");
    full.AddBool("autoformat", true);
    harness.Post(&full);
    harness.OnAppThread([&] {
        EXPECT_EQ(text(app->CurrentMoodId()), "12");
        EXPECT_EQ(text(app->CurrentMoodName()), "<none>") << "the id wins over the name";
        EXPECT_EQ(text(app->CurrentMusic()), "a song");
        EXPECT_EQ(text(app->GetCurrentJournal()), "community");
        EXPECT_EQ(text(app->CurrentPicture()), "cat");
        EXPECT_EQ(text(app->CurrentSecurity()), "friends");
        EXPECT_TRUE(app->Autoformat());
    });

    // A name alone is taken and keeps the earlier id; absent fields keep their values; no
    // "autoformat" turns formatting off. Over-long values are cut.
    BMessage nameOnly(kMsgSavePostOptions);
    // 200 characters go in and 127 come out. The mood id below has a shorter limit of 15.
    nameOnly.AddString("mood_name", std::string(200, 'z').c_str());
    // An empty string that is present counts as a value and replaces "a song", whereas the missing
    // journal and security fields leave theirs alone.
    nameOnly.AddString("music", "");
    harness.Post(&nameOnly);
    harness.OnAppThread([&] {
        EXPECT_EQ(text(app->CurrentMoodId()), "12");
        EXPECT_EQ(text(app->CurrentMoodName()), std::string(127, 'z'));
        EXPECT_EQ(text(app->CurrentMusic()), "");
        EXPECT_EQ(text(app->GetCurrentJournal()), "community");
        EXPECT_EQ(text(app->CurrentSecurity()), "friends");
        EXPECT_FALSE(app->Autoformat());
    });

    BMessage longId(kMsgSavePostOptions);
    // Of the 18 digits the first 15 are kept. The id is cut, not refused, and it replaces the
    // earlier "12".
    longId.AddString("mood_id", "123456789012345678");
    longId.AddBool("autoformat", false);
    harness.Post(&longId);
    harness.OnAppThread([&] {
        EXPECT_EQ(text(app->CurrentMoodId()), "123456789012345");
        EXPECT_FALSE(app->Autoformat());
    });

    // Clearing the writer leaves the options and the flag alone.
    {
        // The window's text is changed from the test's thread, so the lock is needed. The block
        // ends before the clear message is posted, leaving the window free for the application to
        // empty.
        BAutolock lock(app->WriterWindow());
        app->WriterWindow()->EntryView()->SetText("Dear diary");
        app->WriterWindow()->SubjectField()->SetText("Today");
    }
    harness.Post(kMsgClearWriter);
    harness.OnAppThread([&] {
        EXPECT_EQ(text(app->CurrentMoodId()), "123456789012345");
        EXPECT_EQ(text(app->CurrentSecurity()), "friends");
        EXPECT_FALSE(app->Autoformat());
    });
    // The task above ran after the clear message, so the fields are already empty by the time the
    // lock is taken.
    BAutolock lock(app->WriterWindow());
    EXPECT_STREQ(app->WriterWindow()->EntryView()->Text(), "");
    EXPECT_STREQ(app->WriterWindow()->SubjectField()->Text(), "");
}

TEST(DLApplication, ShowCommandsShowTheirWindowsLoggedOnOrNot) {
    AppHarness::FreshConfigDirectory();
    AppHarness harness;
    harness.Start();
    TestApplication* app = harness.App();
    // Pairs each command with the window it must bring up. The event editor is shown by the
    // message that clears it.
    struct Case {
        uint32 what;
        BWindow* window;
    } cases[] = {
        {kMsgShowWriter, app->WriterWindow()},           {kMsgShowSettings, app->SettingsWindow()},
        {kMsgShowPostOptions, app->PostOptionsWindow()}, {kMsgClearEventEditor, app->EventEditor()},
        {B_ABOUT_REQUESTED, app->AboutWindow()},
    };
    for (const Case& c : cases) {
        // The window has to be hidden beforehand, or the check after the message would prove
        // nothing. It also shows that none of the earlier commands opened this window as a side
        // effect.
        ASSERT_TRUE(c.window->IsHidden()) << c.window->Title();
        harness.Post(c.what);
        harness.OnAppThread([] {});
        EXPECT_FALSE(c.window->IsHidden()) << c.window->Title();
    }
    // Log off: the writer goes, the login window stays, the Account Manager is not hidden.
    harness.Post(kMsgLogOff);
    harness.OnAppThread([] {});
    // Nobody has logged on in this test, so a log-off must hide the writer and keep the login
    // window even without a session.
    EXPECT_TRUE(app->WriterWindow()->IsHidden());
    EXPECT_FALSE(app->LoginWindow()->IsHidden());
}

TEST(DLApplication, SavedPlacesOffScreenOrNotANumberComeBackOnScreen) {
    const char* const origins[] = {"login_window_origin",       "settings_window_origin",
                                   "writer_window_origin",      "account_window_origin",
                                   "eventeditor_window_origin", "postoptions_window_origin"};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        BPoint saved;
    } cases[] = {
        {"off screen", BPoint(5000, 5000)},
        {"negative", BPoint(-2000, -1500)},
        {"huge", BPoint(3e38f, 3e38f)},
        {"not a number", BPoint(nan, nan)},
        {"partly off, above the screen's top", BPoint(-100, -60)},
    };
    // A fresh directory and a new harness for each case keep the corrected places, which the quit
    // writes back, from becoming the next case's input.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness::FreshConfigDirectory();
        WriteSettings([&](BMessage* store) {
            for (const char* key : origins) store->AddPoint(key, c.saved);
            // The two sizes go wrong in different ways. A size that is not a number is replaced by
            // the default 367 by 187, while one that is too large only has to be brought down to
            // fit the screen.
            store->AddPoint("writer_window_size", BPoint(nan, nan));
            store->AddPoint("eventeditor_window_size", BPoint(1e9f, 1e9f));
        });
        AppHarness harness;
        harness.Start();
        TestApplication* app = harness.App();
        const BRect screen = BScreen().Frame();
        for (BWindow* window : {static_cast<BWindow*>(app->LoginWindow()),
                                static_cast<BWindow*>(app->SettingsWindow()),
                                static_cast<BWindow*>(app->WriterWindow()),
                                static_cast<BWindow*>(app->AccountWindow()),
                                static_cast<BWindow*>(app->EventEditor()),
                                static_cast<BWindow*>(app->PostOptionsWindow())}) {
            const BRect frame = window->Frame();
            // The title bar above the top edge is on the screen, with enough of it to grab.
            EXPECT_GE(frame.top, screen.top + 28) << window->Title();
            EXPECT_LE(frame.top, screen.bottom) << window->Title();
            // The width of the part that lies on the screen: the nearer right edge minus the
            // nearer left edge. On a screen from 0 to 1023, a window from 1000 to 1300 would give
            // 1023 - 1000 = 23 and fail. A window wholly outside gives a negative number.
            EXPECT_GE(std::min(frame.right, screen.right) - std::max(frame.left, screen.left), 63)
                << window->Title();
        }
        EXPECT_EQ(app->WriterWindow()->Bounds().RightBottom(), BPoint(367, 187));
        EXPECT_LE(app->EventEditor()->Bounds().Width(), screen.Width());
        EXPECT_LE(app->EventEditor()->Bounds().Height(), screen.Height());
        // Only this case has one exact answer, since nothing in the saved point can be used and
        // the default applies. The others are merely required to be reachable. A NaN is unequal
        // even to itself, hence isnan instead of a comparison.
        if (std::isnan(c.saved.x)) {
            EXPECT_EQ(app->LoginWindow()->Frame().LeftTop(), BPoint(200, 200));
        }
    }
}

TEST(DLApplication, PostOptionsOpensBesideTheWriterAndComesBackWhereItWasLeft) {
    AppHarness::FreshConfigDirectory();
    {
        AppHarness harness;
        harness.Start();
        TestApplication* app = harness.App();
        // Beside the writer's right edge, top aligned, not over it.
        const BRect writer = app->WriterWindow()->Frame();
        const BRect options = app->PostOptionsWindow()->Frame();
        // With the writer at its default place and size, its right edge is 200 + 367 = 567, so the
        // options window opens at (578, 200).
        EXPECT_EQ(options.LeftTop(), BPoint(writer.right + 11, writer.top));
        EXPECT_FALSE(options.Intersects(writer));
        // The derived place is put into the store during start-up, not first at quit.
        EXPECT_EQ(PointOf(harness.Settings(), "postoptions_window_origin"), options.LeftTop());
        harness.Post(kMsgShowPostOptions);
        harness.OnAppThread([&] { app->PostOptionsWindow()->MoveTo(640, 90); });
    }
    EXPECT_EQ(PointOf(ReadSettingsFile(), "postoptions_window_origin"), BPoint(640, 90));
    AppHarness again;
    again.Start();
    // The writer has not moved, so working the place out again would give (578, 200). Getting
    // (640, 90) shows that a saved place wins over the derived one.
    EXPECT_EQ(again.App()->PostOptionsWindow()->Frame().LeftTop(), BPoint(640, 90));
}
