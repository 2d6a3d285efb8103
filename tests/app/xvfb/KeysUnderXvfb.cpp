// The keys every window knows, pressed through the X server: Ctrl+W asks the window it is
// pressed in to close and Ctrl+Q quits the program, in windows with a menu bar and without, F10
// opens the menu bar and a menu item's shortcut wins over a text field's. It starts Quillbeam
// against the journal test server, opens About with F10 and the arrows, closes Settings with
// Ctrl+W from its Host field, logs on, closes the Account Manager with Ctrl+W, opens it with
// Ctrl+A from the entry text, moves the Post Options window aside and quits from it with Ctrl+Q;
// a second start leaves the caret in "Password", logs on with Enter, ends that log-on with
// "Cancel" while the server holds it, logs on again and opens Post Options where it was left. Each
// step's screen is saved as a PNG in the directory given. Runs inside drive-under-xvfb.sh, which
// provides DISPLAY and the user's directories. Exits 0 when every check held.
#include <sys/wait.h>

#include <string>

#include "JournalTestServer.h"
#include "SettingsFile.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

bool Running(pid_t program) { return waitpid(program, nullptr, WNOHANG) == 0; }

// Opens the Post Options window from the writer's button.
std::string OpenPostOptions(const std::string& writer) {
    ClickAt(writer, 49, 167);
    const std::string options = WaitForWindow("Post Options");
    Check(!options.empty(), "the Post Options window appeared");
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "keys")) return 2;
    JournalTestServer server;
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;

    // The menu bar from the keyboard: F10 opens the login window's File menu, Settings lit.
    const std::string login = WaitForWindow("Quillbeam v1\\.61");
    Check(!login.empty(), "the login window appeared");
    PressIn(login, "F10");
    Keys("Down");
    Shot("0-file-menu-by-f10");
    Keys("Return");
    const std::string about = WaitForWindow("About Quillbeam v1\\.61");
    Check(!about.empty(), "F10, Down and Enter opened the About window");
    PressIn(about, "ctrl+w");
    Check(WaitFor([] { return !IsShown("About Quillbeam v1\\.61"); }), "Ctrl+W closed About");

    // Settings, a window without a menu bar, with its Host field focused.
    const std::string settings = OpenServerTab();
    ClickAt(settings, 200, 67);
    Shot("1-settings");
    PressIn(settings, "ctrl+w");
    Check(WaitFor([] { return !IsShown("Settings"); }), "Ctrl+W in its Host field closed Settings");
    Check(Running(program), "closing Settings left the program running");
    Shot("2-settings-closed");

    const std::string writer = LogOn();
    ClickAt(writer, 20, 6);
    Keys("Down Down Return");
    const std::string account = WaitForWindow("Account Manager");
    Check(!account.empty(), "the Account Manager appeared");
    PressIn(account, "ctrl+w");
    Check(WaitFor([] { return !IsShown("Account Manager"); }), "Ctrl+W closed the Account Manager");
    Check(Running(program), "closing the Account Manager left the program running");

    // The File menu's Ctrl+A comes before the entry text's select-all.
    ClickAt(writer, 100, 90);
    Type("Ctrl+A is the menu's");
    PressIn(writer, "ctrl+a");
    Check(!WaitForWindow("Account Manager").empty(),
          "Ctrl+A in the entry text opened the Account "
          "Manager");
    Shot("3a-account-manager-by-ctrl-a");
    PressIn(WaitForWindow("Account Manager"), "ctrl+w");
    Check(WaitFor([] { return !IsShown("Account Manager"); }), "Ctrl+W closed it again");

    std::string options = OpenPostOptions(writer);
    Run("xdotool windowmove --sync " + options + " 620 410");
    const Point left = WindowOrigin(options);
    Check(left.x == 620 && left.y == 410, "the Post Options window moved to (620, 410)");
    Shot("3-post-options");
    // Post Options has no menu bar either.
    QuitFrom(options, program);

    SettingsFile saved("Settings", "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
    BPoint origin(-1, -1);
    Check(saved.Load() == B_OK && saved.FindPoint("postoptions_window_origin", &origin) == B_OK &&
              origin == BPoint(620, 410),
          "the quit recorded where Post Options was left");

    // A second start, which fills in the user name and leaves the caret in "Password": the
    // password is typed without a click, Enter logs on, and "Cancel" ends the log-on at once
    // while the server still holds it. The next Enter logs on.
    program = StartProgram(argv[1]);
    if (program < 0) return 1;
    const std::string secondLogin = WaitForWindow("Quillbeam v1\\.61");
    Run("xdotool windowfocus --sync " + secondLogin + " 2>/dev/null");
    Type("demo");
    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    Keys("Return");
    Check(server.WaitForHeld(1, std::chrono::seconds(30)),
          "Enter logged on with the typed password");
    Shot("5-connecting");
    ClickAt(secondLogin, 142, 307);
    Keys("Return");
    const std::string secondWriter = WaitForWindow("Demo Writer.s Dayleaf");
    Check(!secondWriter.empty(), "after Cancel, the next log-on opened the writer");
    server.ReleaseHeld();
    options = OpenPostOptions(secondWriter);
    const Point again = WindowOrigin(options);
    Check(again.x == 620 && again.y == 410, "Post Options reopened at (" + std::to_string(again.x) +
                                                ", " + std::to_string(again.y) +
                                                "), where it was left");
    Shot("4-post-options-again");
    QuitFrom(options, program);
    server.Stop();
    return Finish();
}
