// A user's road through the program, driven through the X server: with a media player playing
// on the session bus, it starts Quillbeam against the journal test server, logs on, fetches
// the playing track with "...", chooses a mood and "Friends Only" in Post Options, writes and
// sends an entry, and checks what the server received. Each step's screen is saved as a PNG
// in the directory given. With --secure the server speaks HTTPS with a throwaway certificate
// that the program is told to trust, and the user enters its address on the Settings window's
// Server tab; every request must then have come through TLS. Runs inside drive-under-xvfb.sh,
// which provides DISPLAY and the user's directories, in a desktop session with a bus of the
// test's own. Exits 0 when every check held.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "JournalTestServer.h"
#include "MediaPlayers.h"
#include "TestPlayers.h"
#include "ThrowawayCertificates.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

// The five date fields right after the subject, each of its width in digits.
bool OneDateAndTime(const std::string& body) {
    size_t position = body.find("&subject=My%20day");
    if (position == std::string::npos) return false;
    position += std::strlen("&subject=My%20day");
    const std::pair<std::string, size_t> fields[] = {
        {"&year=", 4}, {"&mon=", 2}, {"&day=", 2}, {"&hour=", 2}, {"&min=", 2}};
    for (const auto& [key, digits] : fields) {
        if (body.compare(position, key.size(), key) != 0) return false;
        position += key.size();
        for (size_t i = 0; i < digits; i++, position++)
            if (position >= body.size() ||
                !std::isdigit(static_cast<unsigned char>(body[position])))
                return false;
    }
    return body.compare(position, 6, "&prop_") == 0;
}

// Opens Settings from the login window's File menu, types the server's whole address into the
// Server tab's Host field and commits it, then moves the window aside, as a user would drag it.
void EnterServerAddress(const std::string& address) {
    const std::string settings = OpenServerTab();
    Shot("1a-server-tab");
    ClickAt(settings, 200, 67);
    Keys("ctrl+a");
    Type(address);
    Keys("Return");
    Shot("1b-address-entered");
    Run("xdotool windowmove " + settings + " 600 0");
}

}  // namespace

int main(int argc, char** argv) {
    const bool secure = argc == 4 && std::string(argv[1]) == "--secure";
    if (argc != 3 && !secure) {
        fprintf(stderr, "usage: %s [--secure] QUILLBEAM SHOTS_DIR\n", argv[0]);
        return 2;
    }
    if (secure) argv++;
    gShots = argv[2];
    gShotPrefix = "post";
    const std::string unavailable = MediaPlayerUnavailable();
    if (!unavailable.empty()) {
        fprintf(stderr, "FAIL: no media player: %s\n", unavailable.c_str());
        return 1;
    }
    const std::string bus = MediaPlayers::SessionBusAddress();
    const std::string sound = std::string(getenv("HOME")) + "/Blue Song.wav";
    if (bus.empty() || !WriteTestSound(sound, "Blue Song", "The Testers")) return 1;
    TestPlayer player(bus, sound, TestPlayer::State::kPlaying);
    std::optional<PlayingTrack> playing = WaitForTitle(bus, "Blue Song");
    Check(playing && playing->title == "Blue Song", "the media player reports its track");

    JournalTestServer server;
    ThrowawayCertificates certificates;
    if (secure) {
        gShotPrefix = "secure-post";
        std::string error;
        if (certificates.Make(std::string(getenv("HOME")) + "/certificates", &error) != B_OK ||
            server.UseTls(certificates.Trusted().certificate, certificates.Trusted().key, true,
                          &error) != B_OK) {
            fprintf(stderr, "FAIL: %s\n", error.c_str());
            return 1;
        }
        // The program trusts the throwaway authority, as the system's store is asked.
        setenv("SSL_CERT_FILE", certificates.AuthorityFile().c_str(), 1);
    }
    if (server.Start() != B_OK) return 1;
    if (!secure && !PointAt(server)) return 1;

    const pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;
    if (secure)
        EnterServerAddress("https://localhost:" + std::to_string(server.Port()) +
                           "/cgi-bin/log.cgi");
    const std::string writer = LogOn();

    ClickAt(writer, 49, 167);
    const std::string options = WaitForWindow("Post Options");
    Check(!options.empty(), "the Post Options window appeared");
    Shot("4-post-options");
    // "..." fills "Music:" from the playing track; the post below shows it arrived there.
    ClickAt(options, 281, 50);
    WindowShot(options, "4-music");
    // The Mood menu in name order: "Tired" (id 3) comes first.
    ClickAt(options, 50, 19);
    Shot("5-mood-menu");
    Keys("Down Return");
    // Security: "Public", "Private", "Friends Only".
    ClickAt(options, 250, 79);
    Shot("6-security-menu");
    Keys("Down Down Down Return");
    Shot("7-chosen");
    ClickAt(options, 253, 121);
    Check(WaitFor(
              [&] { return Run("xdotool search --onlyvisible --name '^Post Options$'").empty(); }),
          "Save hid the Post Options window");

    ClickAt(writer, 300, 35);
    Type("My day");
    ClickAt(writer, 150, 90);
    Type("Hello world");
    Shot("8-written");
    ClickAt(writer, 318, 167);
    Check(server.WaitForRequests(2, std::chrono::seconds(30)), "the post reached the server");
    Shot("9-sent");

    const std::string expected = "mode=postevent&event=Hello%20world&subject=My%20day&year=";
    std::vector<std::string> requests = server.Requests();
    const std::string logOn = !requests.empty() ? Body(requests[0]) : "";
    Check(logOn ==
              "mode=login&getmoods=0&getpickws=1&getfriendgroups=1&ver=1&user=demo&password=demo"
              "&clientversion=BeOS%2DQuillbeam%2F1%2E61",
          "the log-on carries exactly its keys: " + logOn);
    const std::string post = requests.size() >= 2 ? Body(requests[1]) : "";
    Check(post.rfind(expected, 0) == 0, "the post begins as expected: " + post);
    const std::string tail =
        "&prop_current_music=The%20Testers%20%2D%20Blue%20Song"
        "&prop_current_moodid=3&security=usemask&allowmask=1&prop_opt_preformatted=0&ver=1"
        "&user=demo&password=demo&clientversion=BeOS%2DQuillbeam%2F1%2E61";
    Check(post.size() > tail.size() &&
              post.compare(post.size() - tail.size(), tail.size(), tail) == 0,
          "the post carries the chosen options: " + post);
    Check(OneDateAndTime(post), "the post carries one date and time: " + post);

    // The writer is empty now: "Send" posts nothing. A second entry, sent with three fast clicks
    // while the server holds the post, goes once and carries no options.
    ClickAt(writer, 318, 167);
    ClickAt(writer, 300, 35);
    Type("Second");
    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    ClickAt(writer, 318, 167, 3);
    Check(server.WaitForHeld(1, std::chrono::seconds(30)), "the second post is on its way");
    Shot("10-sending");
    server.ReleaseHeld();
    Check(server.WaitForRequests(3, std::chrono::seconds(30)),
          "the second post reached the server");
    requests = server.Requests();
    const std::string second = requests.size() >= 3 ? Body(requests[2]) : "";
    Check(second.rfind("mode=postevent&event=&subject=Second&year=", 0) == 0 &&
              second.find("prop_current_moodid") == std::string::npos &&
              second.find("prop_current_music") == std::string::npos &&
              second.find("security") == std::string::npos,
          "the second post is its subject alone, without options: " + second);

    QuitFrom(writer, program);
    server.Stop();
    // Whatever the clicks queued was handled before the quit.
    Check(server.Requests().size() == 3,
          "the empty writer and the clicks behind the first posted nothing: " +
              std::to_string(server.Requests().size()) + " requests");
    if (secure) {
        const std::vector<ServerTls::Handshake> handshakes = server.Handshakes();
        bool allSecure = !handshakes.empty();
        for (const ServerTls::Handshake& handshake : handshakes)
            allSecure = allSecure && handshake.completed && handshake.serverName == "localhost";
        Check(allSecure, "every request came through TLS to \"localhost\"");
        Check(handshakes.size() >= 3 && handshakes[1].resumed && handshakes[2].resumed,
              "the later connections resumed the first one's session");
    }
    return Finish();
}
