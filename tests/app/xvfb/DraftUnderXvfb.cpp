// A draft survives a killed program, driven through the X server as a user would meet it: the
// driver logs on, types a subject and three lines, chooses a mood in Post Options, waits two
// seconds and kills Quillbeam with SIGKILL; started again and logged on, the writer shows the
// subject, the text and the mood, and posting sends exactly them. Each step's screen is saved as
// a PNG in the directory given. Runs inside drive-under-xvfb.sh, which provides DISPLAY and the
// user's directories. Exits 0 when every check held.
#include <stdlib.h>

#include <string>
#include <vector>

#include "DraftStore.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

constexpr char kSubject[] = "Kept subject";
const std::vector<std::string> kLines = {"Line one", "Line two", "Line three"};

std::string DraftsFolder() {
    const char* state = getenv("XDG_STATE_HOME");
    return std::string(state != nullptr ? state : "") + "/x-ZVK/Quillbeam-Client/Drafts";
}

// Post Options' "Save", and the window gone.
void SavePostOptions(const std::string& options) {
    ClickAt(options, 253, 121);
    Check(WaitFor([] { return !IsShown("Post Options"); }), "Save hid the Post Options window");
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "draft")) return 2;
    JournalTestServer server;
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;
    std::string writer = LogOn();
    ClickAt(writer, 300, 35);
    Type(kSubject);
    ClickAt(writer, 150, 90);
    for (size_t i = 0; i < kLines.size(); i++) {
        if (i > 0) Keys("Return");
        Type(kLines[i]);
    }
    // Post Options: the first mood in name order is "Tired", id 3; "Save" hands it over.
    ClickAt(writer, 49, 167);
    const std::string options = WaitForWindow("Post Options");
    Check(!options.empty(), "the Post Options window appeared");
    ClickAt(options, 50, 19);
    Keys("Down Return");
    SavePostOptions(options);
    Shot("4-written");

    sleep(2);
    DraftStore store(DraftsFolder());
    Draft draft;
    std::string aside;
    Check(store.Read("demo", &draft, &aside) == B_OK,
          "the draft was on disk two seconds after the last change");
    Check(draft.subject == kSubject && draft.text == "Line one\nLine two\nLine three" &&
              draft.options.moodId == std::string("3"),
          "the draft on disk holds the subject, the three lines and the mood: " + draft.subject +
              "|" + draft.text);
    kill(program, SIGKILL);
    int status = 0;
    waitpid(program, &status, 0);
    Check(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the program was killed");
    Shot("5-killed");

    // The second start's pictures: its login, its typed fields, the restored writer, ...
    gShotPrefix = "draft-restarted";
    program = StartProgram(argv[1]);
    if (program < 0) return 1;
    writer = LogOn();
    ClickAt(writer, 49, 167);
    const std::string restoredOptions = WaitForWindow("Post Options");
    ClickAt(restoredOptions, 50, 19);
    Shot("4-mood-restored");
    Keys("Escape");
    SavePostOptions(restoredOptions);

    ClickAt(writer, 318, 167);
    Check(server.WaitForRequests(3, std::chrono::seconds(30)), "the post reached the server");
    Shot("5-sent");
    const std::vector<std::string> requests = server.Requests();
    const std::string post = requests.size() >= 3 ? Body(requests[2]) : "";
    const std::string expected =
        "mode=postevent&event=Line%20one%0ALine%20two%0ALine%20three&subject=Kept%20subject&year=";
    Check(post.rfind(expected, 0) == 0, "the post carries the restored entry: " + post);
    Check(post.find("&prop_current_moodid=3&") != std::string::npos,
          "the post carries the restored mood: " + post);
    Check(WaitFor([&] { return store.Read("demo", &draft, &aside) == B_ENTRY_NOT_FOUND; }),
          "the posted draft is gone from the disk");

    QuitFrom(writer, program);
    server.Stop();
    return Finish();
}
