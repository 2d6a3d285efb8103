// The entry's own settings as a user sets them, driven through the X server: the driver logs on,
// types tags and a past date in Post Options, ticks "Backdate" from the keyboard, chooses
// "Disabled" comments and the friend group "Book club", saves, writes and sends the entry, and
// checks what the server received and kept. A second entry dated in the past without "Backdate"
// meets the question, answered with Enter ("Backdate"). Each step's screen is saved as a PNG in
// the directory given. Runs inside drive-under-xvfb.sh, which provides DISPLAY and the user's
// directories. Exits 0 when every check held.
#include <string>
#include <vector>

#include "JournalTestServer.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

std::string OpenPostOptions(const std::string& writer) {
    ClickAt(writer, 49, 167);
    const std::string options = WaitForWindow("Post Options");
    Check(!options.empty(), "the Post Options window appeared");
    return options;
}

void SavePostOptions(const std::string& options) {
    ClickAt(options, 253, 121);
    Check(WaitFor([] { return !IsShown("Post Options"); }), "Save hid the Post Options window");
}

void WriteAndSend(const std::string& writer, const char* subject) {
    ClickAt(writer, 300, 35);
    Type(subject);
    ClickAt(writer, 150, 90);
    Type("Written before");
    ClickAt(writer, 318, 167);
}

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "entry")) return 2;
    JournalTestServer server;
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    const pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;
    const std::string writer = LogOn();

    std::string options = OpenPostOptions(writer);
    // From the Tags field on, the keyboard: the tags, Tab, the date, Tab, Space ticks the box.
    ClickAt(options, 170, 153);
    Type("birds, , lake ");
    Keys("Tab");
    Type("2020-05-06 07:08");
    Keys("Tab space");
    ClickAt(options, 180, 212);
    Shot("1-comments-menu");
    Keys("Down Down Return");
    // Security: past "Public", "Private" and "Friends Only" to "Friend Groups", whose first
    // group, "Book club", takes the tick.
    ClickAt(options, 250, 79);
    Keys("Down Down Down Down Right");
    Shot("2-friend-groups");
    Keys("Return");
    WindowShot(options, "3-post-options");
    SavePostOptions(options);
    WriteAndSend(writer, "Backdated");
    Check(server.WaitForRequests(2, std::chrono::seconds(30)), "the post reached the server");
    Shot("4-sent");
    std::vector<std::string> posts = Bodies(server, "postevent");
    const std::string post = posts.empty() ? "" : posts.back();
    Check(Holds(post, "&year=2020&mon=05&day=06&hour=07&min=08&") &&
              Holds(post,
                    "&security=usemask&allowmask=8&prop_opt_preformatted=0"
                    "&prop_taglist=birds%2C%20lake&prop_opt_backdated=1&prop_opt_nocomments=1"
                    "&ver=1&"),
          "the post carries the date, the group, the tags, backdating and no comments: " + post);
    const JournalAccount::Entry kept = server.Service().Account().entries.back();
    Check(kept.eventTime == "2020-05-06 07:08:00" && kept.security == "usemask" &&
              kept.allowMask == 8,
          "the server keeps the entry's date and group: " + kept.eventTime);

    // A past date without "Backdate": the question comes first; Enter backdates.
    options = OpenPostOptions(writer);
    ClickAt(options, 120, 183);
    Type("2020-05-07 08:09");
    SavePostOptions(options);
    WriteAndSend(writer, "Asked");
    const std::string question = WaitForWindow("Quillbeam");
    Check(!question.empty(), "the backdate question appeared");
    Shot("5-question");
    Keys("Return");
    Check(server.WaitForRequests(3, std::chrono::seconds(30)),
          "the second post reached the server");
    posts = Bodies(server, "postevent");
    const std::string second = posts.empty() ? "" : posts.back();
    Check(Holds(second, "&year=2020&mon=05&day=07&hour=08&min=09&") &&
              Holds(second, "&prop_opt_backdated=1&") && !Holds(second, "prop_taglist"),
          "the second post is backdated, without the first one's tags: " + second);

    QuitFrom(writer, program);
    server.Stop();
    return Finish();
}
