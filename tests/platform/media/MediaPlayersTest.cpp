#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "MediaPlayers.h"
#include "PrivateBus.h"
#include "TestDirectories.h"
#include "TestPlayers.h"

namespace {

using std::chrono::steady_clock;

constexpr bigtime_t kTimeout = 800000;

std::string Directory(const char* name) {
    std::string directory = TestDirectories::Current().Root() + "/" + name;
    std::filesystem::create_directories(directory);
    return directory;
}

std::vector<std::string> Artists(const std::optional<PlayingTrack>& track) {
    return track ? track->artists : std::vector<std::string>{"(no track)"};
}

// Each test has a bus of its own: the look-up takes whichever player plays, so a player on a
// bus that other tests share would answer for them too.
class MediaPlayersTest : public testing::Test {
protected:
    void SetUp() override {
        bus.emplace(Directory("bus"));
        ASSERT_TRUE(bus->Running()) << "dbus-daemon did not start";
    }

    std::optional<PrivateBus> bus;
};

// The tests that need a real player, skipped only where mpv or its plugin is not installed.
class MediaPlayersWithPlayerTest : public MediaPlayersTest {
protected:
    void SetUp() override {
        const std::string unavailable = MediaPlayerUnavailable();
        if (!unavailable.empty()) GTEST_SKIP() << "no media player to test with: " << unavailable;
        MediaPlayersTest::SetUp();
    }

    // Starts mpv on the test's bus with a sound file of its own.
    std::unique_ptr<TestPlayer> StartPlayer(const std::string& file, const std::string& title,
                                            const std::string& artist, TestPlayer::State state) {
        const std::string path = Directory("sounds") + "/" + file;
        EXPECT_TRUE(WriteTestSound(path, title, artist));
        auto player = std::make_unique<TestPlayer>(bus->Address(), path, state);
        EXPECT_TRUE(player->Started()) << "mpv did not start";
        return player;
    }
};

TEST_F(MediaPlayersWithPlayerTest, PlayingTrackGivesItsArtistTitleAndUrl) {
    auto player =
        StartPlayer("Blue Song.wav", "Blue Song", "The Testers", TestPlayer::State::kPlaying);
    std::optional<PlayingTrack> track = WaitForTitle(bus->Address(), "Blue Song");
    ASSERT_TRUE(track) << "the player never answered";
    EXPECT_EQ(track->title, "Blue Song");
    EXPECT_EQ(track->artists, std::vector<std::string>{"The Testers"});
    EXPECT_EQ(track->url, "file://" + Directory("sounds") + "/Blue%20Song.wav");

    // Look-ups from several threads at once each have a connection of their own.
    std::vector<std::optional<PlayingTrack>> answers(4);
    std::vector<std::thread> askers;
    for (auto& answer : answers)
        askers.emplace_back([&] { answer = MediaPlayers::CurrentTrack(bus->Address(), kTimeout); });
    for (std::thread& asker : askers) asker.join();
    for (const auto& answer : answers) EXPECT_EQ(Artists(answer), track->artists);
}

TEST_F(MediaPlayersWithPlayerTest, TitleWithoutArtistGivesNoArtists) {
    auto player = StartPlayer("only-title.wav", "Ünïcode Title", "", TestPlayer::State::kPlaying);
    std::optional<PlayingTrack> track = WaitForTitle(bus->Address(), "Ünïcode Title");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->title, "Ünïcode Title");
    EXPECT_TRUE(track->artists.empty());
}

TEST_F(MediaPlayersWithPlayerTest, PausedPlayerIsChosenOnlyWhileNoneIsPlaying) {
    // The first player takes the name "org.mpris.MediaPlayer2.mpv", the second one a longer
    // name after it: the playing one is chosen though it comes second.
    auto paused =
        StartPlayer("paused.wav", "Paused Song", "Second Band", TestPlayer::State::kPaused);
    std::optional<PlayingTrack> track = WaitForTitle(bus->Address(), "Paused Song");
    ASSERT_TRUE(track) << "the paused player never answered";
    EXPECT_EQ(track->title, "Paused Song");

    auto playing =
        StartPlayer("playing.wav", "Playing Song", "First Band", TestPlayer::State::kPlaying);
    track = WaitForTitle(bus->Address(), "Playing Song");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->title, "Playing Song");
    EXPECT_EQ(track->artists, std::vector<std::string>{"First Band"});
}

TEST_F(MediaPlayersTest, BusWithoutPlayersGivesNothing) {
    EXPECT_FALSE(MediaPlayers::CurrentTrack(bus->Address(), kTimeout));
}

// The upper bounds below check that the look-up is bounded at all (libdbus's own calls wait 25
// seconds); they are several times the look-up's time-out, so a slow machine passes too.
constexpr auto kBound = std::chrono::seconds(4);

long long Milliseconds(steady_clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// "Silent" sorts before "mpv", so its answer is waited for first.
constexpr char kSilentName[] = "org.mpris.MediaPlayer2.Silent";

TEST_F(MediaPlayersTest, PlayerThatNeverAnswersIsGivenUpInTime) {
    SilentPlayer silent(bus->Address(), kSilentName);
    ASSERT_TRUE(silent.Owned());
    const auto started = steady_clock::now();
    EXPECT_FALSE(MediaPlayers::CurrentTrack(bus->Address(), kTimeout));
    const auto took = steady_clock::now() - started;
    EXPECT_LT(took, kBound);
    printf("[ measured ] a silent player alone: %lld ms\n", Milliseconds(took));
}

TEST_F(MediaPlayersWithPlayerTest, PlayerThatNeverAnswersDoesNotHideAPlayingOne) {
    auto player = StartPlayer("answers.wav", "Answered", "Band", TestPlayer::State::kPlaying);
    ASSERT_TRUE(WaitForTitle(bus->Address(), "Answered"));
    SilentPlayer silent(bus->Address(), kSilentName);
    ASSERT_TRUE(silent.Owned());
    const auto started = steady_clock::now();
    std::optional<PlayingTrack> track = MediaPlayers::CurrentTrack(bus->Address(), kTimeout);
    const auto took = steady_clock::now() - started;
    ASSERT_TRUE(track);
    EXPECT_EQ(track->title, "Answered");
    EXPECT_LT(took, kBound);
    printf("[ measured ] a silent player before a playing one: %lld ms\n", Milliseconds(took));
}

// A socket bound but never listening, where a bus daemon has died.
std::string DeadSocket() {
    const std::string path = Directory("dead") + "/bus";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    close(fd);
    return path;
}

TEST(MediaPlayersWithoutBus, NothingIsFoundAndNothingWaits) {
    const std::string dead = DeadSocket();
    const std::string cases[] = {
        "",  // no session bus at all
        "unix:path=" + TestDirectories::Current().Root() + "/no-such-bus",
        "unix:path=" + dead,          // a daemon that has gone
        "tcp:host=127.0.0.1,port=9",  // not local: never tried
        "not an address",
    };
    for (const std::string& address : cases) {
        SCOPED_TRACE(address);
        const auto started = steady_clock::now();
        EXPECT_FALSE(MediaPlayers::CurrentTrack(address, kTimeout));
        EXPECT_LT(steady_clock::now() - started, kBound);
    }
}

// The process's environment, restored after the test.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : fName(name) {
        if (const char* value = getenv(name)) fValue = value;
    }
    ~SavedVariable() {
        if (fValue)
            setenv(fName, fValue->c_str(), 1);
        else
            unsetenv(fName);
    }

private:
    const char* fName;
    std::optional<std::string> fValue;
};

TEST(MediaPlayersWithoutBus, SessionBusAddressComesFromTheEnvironment) {
    SavedVariable address("DBUS_SESSION_BUS_ADDRESS");
    SavedVariable runtime("XDG_RUNTIME_DIR");
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/somewhere/bus", 1);
    EXPECT_EQ(MediaPlayers::SessionBusAddress(), "unix:path=/somewhere/bus");

    // Without the variable, the runtime directory's "bus" socket, where there is one; its path
    // is escaped as bus addresses need.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string empty = Directory("runtime without bus");
    setenv("XDG_RUNTIME_DIR", empty.c_str(), 1);
    EXPECT_EQ(MediaPlayers::SessionBusAddress(), "");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(MediaPlayers::SessionBusAddress(), "");

    PrivateBus bus(Directory("runtime with bus"));
    ASSERT_TRUE(bus.Running());
    setenv("XDG_RUNTIME_DIR", Directory("runtime with bus").c_str(), 1);
    const std::string found = MediaPlayers::SessionBusAddress();
    EXPECT_EQ(found,
              "unix:path=" + TestDirectories::Current().Root() + "/runtime%20with%20bus/bus");
    EXPECT_FALSE(MediaPlayers::CurrentTrack(found, kTimeout)) << "a bus without players";
}

}  // namespace
