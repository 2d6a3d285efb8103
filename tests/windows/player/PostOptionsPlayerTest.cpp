// The Post Options window's "..." button with a real media player (mpv with its MPRIS plugin).
// This program runs under dbus-run-session, on a session bus of its own, so the player it
// starts answers no other test.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>

#include "BAutolock.h"
#include "BTextControl.h"
#include "DLPostOptionsWindow.h"
#include "DLPostOptionsWindowMainView.h"
#include "GuiThread.h"
#include "MediaPlayers.h"
#include "SoundplayStandIn.h"
#include "TestDirectories.h"
#include "TestPlayers.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowsTestSupport.h"

namespace {

class PostOptionsPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string unavailable = MediaPlayerUnavailable();
        if (!unavailable.empty()) GTEST_SKIP() << "no media player to test with: " << unavailable;
        fAddress = MediaPlayers::SessionBusAddress();
        ASSERT_FALSE(fAddress.empty()) << "no session bus: run under dbus-run-session";
    }

    // Starts a player on the session bus and waits until it reports its track.
    void Play(const std::string& title, const std::string& artist) {
        const std::string path = TestDirectories::Current().Root() + "/track.wav";
        ASSERT_TRUE(WriteTestSound(path, title, artist));
        fPlayer = std::make_unique<TestPlayer>(fAddress, path, TestPlayer::State::kPlaying);
        ASSERT_TRUE(fPlayer->Started()) << "mpv did not start";
        std::optional<PlayingTrack> track = WaitForTitle(fAddress, title);
        ASSERT_TRUE(track && track->title == title) << "the player never reported its track";
    }

    // Presses "..." as a user does and returns what "Music:" shows once the window is done.
    static std::string PressTrackButton(DLPostOptionsWindow* window) {
        BView* button;
        {
            BAutolock lock(window);
            button = window->MainView()->FindView("Button");
        }
        GuiThread::Call(
            [widget = button->_Widget()] { QTest::mouseClick(widget->Content(), Qt::LeftButton); });
        Settle(window);
        BAutolock lock(window);
        return window->MainView()->Music()->Text();
    }

private:
    std::string fAddress;
    std::unique_ptr<TestPlayer> fPlayer;
};

TEST_F(PostOptionsPlayerTest, WithoutSoundplayTheDesktopPlayersTrackIsCutToTheOptionsLimit) {
    // 24 bytes before the two-byte letters: the limit of 127 bytes falls inside the 52nd.
    std::string title = "Blue Song ";
    for (int i = 0; i < 60; i++) title += "\xc3\xbc";
    ASSERT_NO_FATAL_FAILURE(Play(title, "The Testers"));
    RunningApp app;
    auto* window = new DLPostOptionsWindow;
    window->Show();
    const std::string shown = PressTrackButton(window);
    EXPECT_EQ(shown, ("The Testers - " + title).substr(0, 126));
    QuitWindow(window);
}

TEST_F(PostOptionsPlayerTest, SoundplaysNameComesFirstAndWithoutOneTheDesktopPlayerAnswers) {
    ASSERT_NO_FATAL_FAILURE(Play("Blue Song", "The Testers"));
    SoundplayStandIn soundplay;
    ApplicationThread runner(&soundplay);
    auto* window = new DLPostOptionsWindow;
    window->Show();

    soundplay.SetName("Named.mp3");
    EXPECT_EQ(PressTrackButton(window), "Named");
    soundplay.SetName("");
    EXPECT_EQ(PressTrackButton(window), "The Testers - Blue Song");
    EXPECT_EQ(WindowSnapshot::SavePng(window, SnapshotPath("post-options-desktop-player").c_str()),
              B_OK);

    QuitWindow(window);
}

}  // namespace
