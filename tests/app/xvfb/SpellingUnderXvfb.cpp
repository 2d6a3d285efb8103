// A user's misspellings, driven through the X server: it starts Quillbeam against the journal
// test server, logs on, types "Teh quick brwn fox" into the writer's entry text and checks that
// red lies under "Teh" and "brwn" and nowhere else; the right button on "Teh" opens the menu
// whose first item replaces it ("The"); in the subject Shift+F10 opens it from the keyboard.
// The entry sent tells what the texts held. Each step's window is saved as a PNG in the
// directory given. Runs inside drive-under-xvfb.sh. Exits 0 when every check held.
#include <QColor>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "JournalTestServer.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

// The entry text's place in the writer, and the band of its first line.
constexpr int kEntryLeft = 10, kEntryRight = 330, kEntryTop = 57, kEntryBottom = 130;
constexpr int kFirstLineBottom = 72;

struct Span {
    int from, to;
};

// Columns of the picture's area where test holds, joined across gaps of up to gap columns.
std::vector<Span> Columns(const QImage& image, int top, int bottom, int gap,
                          const std::function<bool(QColor)>& test) {
    std::vector<Span> spans;
    for (int x = kEntryLeft; x <= kEntryRight; x++) {
        bool found = false;
        for (int y = top; y <= bottom && !found; y++) found = test(image.pixelColor(x, y));
        if (!found) continue;
        if (!spans.empty() && x - spans.back().to <= gap + 1)
            spans.back().to = x;
        else
            spans.push_back({x, x});
    }
    return spans;
}

bool IsRed(QColor c) { return c.red() - std::max(c.green(), c.blue()) >= 80; }
bool IsInk(QColor c) { return c.red() < 110 && c.green() < 110 && c.blue() < 110; }

struct EntryPicture {
    std::vector<Span> words;  // the first line's words, by their ink
    std::vector<Span> red;    // the underlines, anywhere in the text
};

EntryPicture ReadEntry(const std::string& writer, const char* name) {
    WindowShot(writer, name);
    QImage image(QString::fromStdString(gShots + "/" + gShotPrefix + "-" + name + ".png"));
    if (image.isNull()) return {};
    // Letters of a word stand closer than the width of a space.
    return {Columns(image, kEntryTop, kFirstLineBottom - 3, 2, IsInk),
            Columns(image, kEntryTop, kEntryBottom, 3, IsRed)};
}

// How many windows are shown; a menu that opens is one more.
int ShownWindows() {
    return std::stoi("0" + Run("xdotool search --onlyvisible --name '' 2>/dev/null | wc -l"));
}

// Whether the subject field shows red.
bool SubjectUnderlined(const std::string& writer) {
    WindowShot(writer, "8-subject-typed");
    QImage image(QString::fromStdString(gShots + "/" + gShotPrefix + "-8-subject-typed.png"));
    for (int x = 60; x < 355 && !image.isNull(); x++)
        for (int y = 28; y < 45; y++)
            if (IsRed(image.pixelColor(x, y))) return true;
    return false;
}

bool Under(const Span& line, const Span& word) {
    return line.from >= word.from - 2 && line.to <= word.to + 2 && line.to > word.from;
}

std::string Describe(const EntryPicture& picture) {
    std::string text = "words:";
    for (const Span& span : picture.words)
        text += " " + std::to_string(span.from) + "-" + std::to_string(span.to);
    text += "; red:";
    for (const Span& span : picture.red)
        text += " " + std::to_string(span.from) + "-" + std::to_string(span.to);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "spelling")) return 2;
    JournalTestServer server;
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    const pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;
    const std::string writer = LogOn();

    ClickAt(writer, 150, 90);
    Type("Teh quick brwn fox");
    EntryPicture typed;
    int shot = 0;
    // The dictionary loads with the first text that needs it; the underlines come after.
    Check(WaitFor([&] {
              typed = ReadEntry(writer, ("5-typed-" + std::to_string(shot++ % 2)).c_str());
              return typed.red.size() >= 2;
          }),
          "underlines appeared");
    typed = ReadEntry(writer, "5-typed");
    Check(typed.words.size() == 4, "four words on the first line: " + Describe(typed));
    Check(typed.red.size() == 2, "two underlines: " + Describe(typed));
    if (typed.words.size() == 4 && typed.red.size() == 2) {
        Check(Under(typed.red[0], typed.words[0]), "red under \"Teh\": " + Describe(typed));
        Check(Under(typed.red[1], typed.words[2]), "red under \"brwn\": " + Describe(typed));
    }

    // The right button on "Teh"; its menu's first item is the likeliest correction.
    const int windows = ShownWindows();
    if (!typed.words.empty()) {
        const Span teh = typed.words[0];
        Run("xdotool mousemove --window " + writer + " " + std::to_string((teh.from + teh.to) / 2) +
            " 64 click 3");
    }
    Check(WaitFor([&] { return ShownWindows() > windows; }), "the menu opened");
    Shot("6-menu");
    Keys("Down Return");
    EntryPicture corrected;
    Check(WaitFor([&] {
              corrected = ReadEntry(writer, "7-corrected");
              return corrected.red.size() == 1;
          }),
          "one underline is left: " + Describe(corrected));
    if (corrected.red.size() == 1 && corrected.words.size() == 4)
        Check(Under(corrected.red[0], corrected.words[2]),
              "the red left is under \"brwn\": " + Describe(corrected));

    // The subject, from the keyboard: the cursor stands at the end of the word.
    ClickAt(writer, 200, 35);
    Type("Teh");
    Check(WaitFor([&] { return SubjectUnderlined(writer); }), "the subject's word is underlined");
    PressIn(writer, "shift+F10");
    Check(WaitFor([&] { return ShownWindows() > windows; }), "the subject's menu opened");
    Shot("8-subject-menu");
    Keys("Down Return");
    WindowShot(writer, "9-subject-corrected");

    ClickAt(writer, 318, 167);
    Check(WaitFor([&] { return !Bodies(server, "postevent").empty(); }), "the entry was sent");
    const std::vector<std::string> posts = Bodies(server, "postevent");
    const std::string expected = "mode=postevent&event=The%20quick%20brwn%20fox&subject=The&year=";
    Check(!posts.empty() && posts[0].rfind(expected, 0) == 0,
          "what was sent: " + (posts.empty() ? std::string("nothing") : posts[0]));

    QuitFrom(writer, program);
    return gFailures == 0 ? 0 : 1;
}
