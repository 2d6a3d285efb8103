// A user's road to a changed past entry, driven through the X server: it starts Quillbeam
// against the journal test server, logs on, opens the Account Manager from the writer's File
// menu, selects the History tab, double-clicks an entry, changes its subject and minute, gives
// it tags, disables its comments and backdates it in the Event Editor, saves, dismisses "Event
// Updated", opens the entry again and deletes it with the keyboard, and checks what the server
// received and holds. Each step's screen is saved as a PNG in the directory given. Runs inside
// drive-under-xvfb.sh, which provides DISPLAY and the user's directories. Exits 0 when every check
// held.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "JournalTestServer.h"
#include "XvfbDriver.h"

using namespace xvfb;

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "edit")) return 2;
    JournalTestServer server;
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    const pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;
    const std::string writer = LogOn();

    const std::string account = OpenFromFileMenu(writer, 2, "Account Manager");
    Shot("5-account-manager");

    // The third tab, "History": its showing lists the user's entries, newest first.
    ClickAt(account, 182, 16);
    Check(WaitFor([&] { return !Bodies(server, "getevents").empty(); }),
          "the History tab asked for the entries");
    WindowShot(account, "6-history");
    const std::vector<std::string> listed = Bodies(server, "getevents");
    Check(!listed.empty() &&
              listed[0] ==
                  "mode=getevents&truncate=60&selecttype=lastn&howmany=50&lineendings=unix&ver=1"
                  "&user=demo&password=demo&clientversion=BeOS%2DQuillbeam%2F1%2E61",
          "the History tab's request: " + (listed.empty() ? "" : listed[0]));

    // The second row is the first entry, "Hello, journal!".
    ClickAt(account, 60, 100, 2);
    const std::string editor = WaitForWindow("Event Editor");
    Check(!editor.empty(), "the Event Editor appeared");
    Check(WaitFor([&] { return Bodies(server, "getevents").size() >= 2; }),
          "the editor asked for the entry");
    WindowShot(editor, "7-editor-filled");

    // A new subject, and the minute 46.
    ClickAt(editor, 200, 55);
    Keys("ctrl+a");
    Type("Edited under X");
    ClickAt(editor, 315, 21);
    Keys("ctrl+a");
    Type("46");
    // Tags, below the entry; then, with the keyboard, comments disabled and the entry backdated.
    ClickAt(editor, 200, 233);
    Type("tea, lake");
    Keys("Tab space");
    Run("sleep 0.3");
    Shot("8-comments-menu");
    Keys("Down Down Return Tab space");
    // The Security menu, with the log-on's friend groups below the plain choices; Escape closes
    // it and leaves the editor open.
    Keys("Tab space");
    Keys("Up Right");
    Run("sleep 0.3");
    Shot("8-security-menu");
    Keys("Escape Escape");
    Check(IsShown("Event Editor"), "Escape closed only the Security menu");
    WindowShot(editor, "8-edited");

    // A stray Escape, then Ctrl+W, on the changed entry ask first; Enter keeps editing.
    auto sorted = [](std::vector<std::string> windows) {
        std::sort(windows.begin(), windows.end());
        return windows;
    };
    const std::vector<std::string> editing = sorted(VisibleWindows());
    auto question = [&] {
        std::string shown;
        WaitFor([&] {
            for (const std::string& window : VisibleWindows())
                if (std::find(editing.begin(), editing.end(), window) == editing.end())
                    shown = window;
            return !shown.empty();
        });
        return shown;
    };
    for (const char* key : {"Escape", "ctrl+w"}) {
        PressIn(editor, key);
        const std::string asked = question();
        Check(!asked.empty(), std::string("a question came for ") + key);
        if (std::string(key) == "Escape") Shot("8-discard-question");
        Run("xdotool windowfocus --sync " + asked + " 2>/dev/null; xdotool key Return");
        Check(
            WaitFor([&] { return sorted(VisibleWindows()) == editing; }) && IsShown("Event Editor"),
            std::string("Enter kept the edits after ") + key);
    }
    const std::vector<std::string> before = VisibleWindows();
    ClickAt(editor, 350, 197);
    Check(WaitFor([&] { return !Bodies(server, "editevent").empty(); }),
          "the save reached the server");

    // "Event Updated" comes in an alert of its own; Enter presses its one button.
    const std::string alert = WaitForNewWindow(before);
    Check(!alert.empty(), "the alert appeared");
    Shot("9-event-updated");
    Run("xdotool windowfocus --sync " + alert + " 2>/dev/null; xdotool key Return");
    Check(WaitFor([] { return !IsShown("Event Editor"); }),
          "the editor hid once the alert was dismissed");
    Shot("10-saved");

    const std::vector<std::string> saved = Bodies(server, "editevent");
    const std::string expected =
        "mode=editevent&itemid=1&lineendings=unix&subject=Edited%20under%20X"
        "&event=Hello%2C%20journal%21%0AA%20second%20line%2E"
        "&year=2024&mon=05&day=01&hour=09&min=46&ver=1&prop_taglist=tea%2C%20lake"
        "&prop_opt_backdated=1&prop_opt_nocomments=1"
        "&user=demo&password=demo&clientversion=BeOS%2DQuillbeam%2F1%2E61";
    Check(saved.size() == 1 && saved[0] == expected,
          "the save sent exactly the edited entry: " + (saved.empty() ? "" : saved[0]));
    const JournalAccount held = server.Service().Account();
    auto entry = std::find_if(held.entries.begin(), held.entries.end(),
                              [](const JournalAccount::Entry& entry) { return entry.itemId == 1; });
    Check(entry != held.entries.end() && entry->subject == "Edited under X" &&
              entry->eventTime == "2024-05-01 09:46:00",
          "the server holds the new subject and minute");

    // The same entry again, deleted with the keyboard alone: Shift+Tab from the first field to
    // "Delete", the last in reading order, and Space; Enter in the question presses "Cancel" and
    // sends nothing; then Space again, Tab to the question's "Delete" and Space.
    ClickAt(account, 60, 100, 2);
    Check(
        WaitFor([&] { return Bodies(server, "getevents").size() >= 3 && IsShown("Event Editor"); }),
        "the entry opened again");
    WindowShot(editor, "11-editor-again");
    ClickAt(editor, 60, 21);
    Keys("shift+Tab");
    const std::vector<std::string> reopened = VisibleWindows();
    Keys("space");
    std::string asked = WaitForNewWindow(reopened);
    Check(!asked.empty(), "\"Delete\" asked first");
    Shot("12-delete-question");
    Run("xdotool windowfocus --sync " + asked + " 2>/dev/null; xdotool key Return");
    Check(WaitFor([&] { return VisibleWindows().size() == reopened.size(); }),
          "Enter answered the question");
    Check(Bodies(server, "editevent").size() == 1 && IsShown("Event Editor"),
          "\"Cancel\" sent nothing and kept the editor");
    PressIn(editor, "space");
    asked = WaitForNewWindow(reopened);
    Check(!asked.empty(), "\"Delete\" asked again");
    Run("xdotool windowfocus --sync " + asked + " 2>/dev/null; xdotool key Tab space");
    Check(WaitFor([] { return !IsShown("Event Editor"); }), "the editor closed after the deletion");
    Check(WaitFor([&] { return Bodies(server, "getevents").size() >= 4; }),
          "the History tab asked for the entries again");
    WindowShot(account, "13-history-after-delete");
    const std::vector<std::string> edits = Bodies(server, "editevent");
    Check(edits.size() == 2 &&
              edits[1] ==
                  "mode=editevent&itemid=1&lineendings=unix&subject=Edited%20under%20X"
                  "&event=&year=2024&mon=05&day=01&hour=09&min=46&ver=1"
                  "&user=demo&password=demo&clientversion=BeOS%2DQuillbeam%2F1%2E61",
          "the deletion sent the empty entry: " + (edits.size() < 2 ? "" : edits[1]));
    const JournalAccount after = server.Service().Account();
    Check(std::none_of(after.entries.begin(), after.entries.end(),
                       [](const JournalAccount::Entry& entry) { return entry.itemId == 1; }),
          "the server deleted the entry");

    QuitFrom(writer, program);
    server.Stop();
    return Finish();
}
