// A user's road through the Account Manager, driven through the X server: it starts Quillbeam
// against the journal test server, logs on, opens "Account Manager" from the writer's File menu,
// sees both friends lists filled, adds a friend by typing a name and pressing "Add To List",
// deletes the first one with "Delete Selected", and checks what the server received and what
// the screen shows. Each step's screen is saved as a PNG in the directory given. Runs inside
// drive-under-xvfb.sh, which provides DISPLAY and the user's directories. Exits 0 when every
// check held.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "JournalTestServer.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

constexpr char kCommonKeys[] = "&user=demo&password=demo&clientversion=BeOS%2DQuillbeam%2F1%2E61";

// Where the Account Manager's parts stand in its window (the tab view at (3, 5), its container
// one pixel in and 22 below, the tab's view inside it, the list two pixels inside its scroll
// view): the Friends list, its Name field and buttons, and the Friends Of list.
constexpr int kFriendsListLeft = 3 + 1 + 10 + 7, kFriendsListTop = 5 + 22 + 10 + 27;
constexpr int kFriendsOfListLeft = 3 + 1 + 5 + 7, kFriendsOfListTop = 5 + 22 + 5 + 27;
constexpr int kListWidth = 166, kListHeight = 178;

// Saves the screen and returns the picture's path.
std::string TakeShot(const char* name) {
    Shot(name);
    return PicturePath(name);
}

// What a list shows in a screen shot: its rows as bands of lines with dark (text) pixels, and
// whether each band has green (tick) pixels. A selected row's dotted outline is no text: its
// lines are dark at every other pixel across the row.
struct ListPicture {
    int rows = 0;
    std::vector<bool> ticked;
};

ListPicture ReadList(const std::string& shot, Point window, int left, int top) {
    ListPicture picture;
    QImage image(QString::fromStdString(shot));
    if (image.isNull()) return picture;
    bool inBand = false;
    for (int y = top; y < top + kListHeight; y++) {
        int dark = 0;
        bool green = false;
        // Past the left outline of a selected row, up to its right end.
        const int from = left + 3, to = left + kListWidth - 1;
        for (int x = from; x < to; x++) {
            const QColor c = image.pixelColor(window.x + x, window.y + y);
            if (c.red() < 100 && c.green() < 100 && c.blue() < 100) dark++;
            if (c.green() > 150 && c.red() < 100 && c.blue() < 150) green = true;
        }
        const bool text = dark > 0 && dark < (to - from) / 3;
        if (text && !inBand) {
            picture.rows++;
            picture.ticked.push_back(false);
        }
        if (text && green) picture.ticked.back() = true;
        inBand = text;
    }
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "account")) return 2;
    JournalTestServer server;
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    const pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;
    const std::string writer = LogOn();

    const std::string account = OpenFromFileMenu(writer, 2, "Account Manager");
    Check(server.WaitForRequests(3, std::chrono::seconds(30)), "both lists were asked for");
    std::vector<std::string> requests = server.Requests();
    std::vector<std::string> fills;
    for (size_t i = 1; i < requests.size(); i++) fills.push_back(Body(requests[i]));
    std::sort(fills.begin(), fills.end());
    Check(fills == std::vector<std::string>{std::string("mode=friendof&ver=1") + kCommonKeys,
                                            std::string("mode=getfriends&ver=1") + kCommonKeys},
          "the fills asked for both lists");
    const Point origin = WindowOrigin(account);
    ListPicture friends;
    Check(WaitFor([&] {
              friends = ReadList(TakeShot("5-friends"), origin, kFriendsListLeft, kFriendsListTop);
              return friends.rows == 2;
          }),
          "the Friends list shows alice and bob: " + std::to_string(friends.rows) + " rows");

    // A name typed into the Name field, then "Add To List".
    ClickAt(account, 300, 75);
    Type("carol");
    ClickAt(account, 296, 104);
    Check(server.WaitForRequests(4, std::chrono::seconds(30)), "the add reached the server");
    requests = server.Requests();
    const std::string add = requests.size() >= 4 ? Body(requests[3]) : "";
    Check(add == std::string("mode=editfriends&editfriend_add_1_user=carol&ver=1") + kCommonKeys,
          "the add asked for carol: " + add);
    Check(WaitFor([&] {
              friends = ReadList(TakeShot("6-added"), origin, kFriendsListLeft, kFriendsListTop);
              return friends.rows == 3;
          }),
          "the Friends list shows carol last: " + std::to_string(friends.rows) + " rows");

    // The first row, alice, selected and deleted.
    ClickAt(account, kFriendsListLeft + 40, kFriendsListTop + 6);
    Shot("7-selected");
    ClickAt(account, 297, 146);
    Check(server.WaitForRequests(5, std::chrono::seconds(30)), "the delete reached the server");
    requests = server.Requests();
    const std::string remove = requests.size() >= 5 ? Body(requests[4]) : "";
    Check(remove == std::string("mode=editfriends&editfriend_delete_alice=1&ver=1") + kCommonKeys,
          "the delete asked for alice: " + remove);
    Check(WaitFor([&] {
              friends = ReadList(TakeShot("8-deleted"), origin, kFriendsListLeft, kFriendsListTop);
              return friends.rows == 2;
          }),
          "the Friends list shows bob and carol: " + std::to_string(friends.rows) + " rows");
    Check(server.Service().Account().friends == std::vector<std::string>{"bob", "carol"},
          "the server keeps bob and carol as friends");

    // Friends Of: bob and carol, both ticked now that both are friends.
    ClickAt(account, 110, 16);
    ListPicture friendsOf;
    Check(WaitFor([&] {
              friendsOf =
                  ReadList(TakeShot("9-friends-of"), origin, kFriendsOfListLeft, kFriendsOfListTop);
              return friendsOf.ticked == std::vector<bool>{true, true};
          }),
          "the Friends Of list shows bob and carol ticked: " + std::to_string(friendsOf.rows) +
              " rows");
    QuitFrom(writer, program);
    server.Stop();
    return Finish();
}
