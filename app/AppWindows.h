// The program's windows, one row each in a table: the order in which start-up creates them, the
// settings keys of their place and size, and their turns in placing and recording (start-up and
// the quit sequence) and in coming forward at a second start. The table drives creation,
// placement, recording at quit and activation; a new window is one row here (and a name for it
// in AppWindow).
//
// Threads: the application thread, which creates, places and records the windows; the Settings
// window's store is passed in locked.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "BPoint.h"
#include "BRect.h"

class AppWindows;
class BMessage;
class BWindow;
class DLApplication;

// The windows, in the table's order.
enum class AppWindow : size_t {
    kLogin,
    kAccount,
    kSettings,
    kWriter,
    kEventEditor,
    kPostOptions,
    kAbout,
    kArchive,
    kCount
};

struct AppWindowRow {
    AppWindow window;
    // Makes the window, hidden.
    BWindow* (*create)(DLApplication& application);
    // The settings keys of the left-top corner of its frame and of the right and bottom of its
    // bounds; none for a window the program does not place or size.
    const char* originKey;
    const char* sizeKey;
    // Where it goes when no place was saved, or the saved one cannot be used: (200, 200) when
    // none is given. Called once the windows of earlier placing turns are placed.
    BPoint (*defaultOrigin)(const AppWindows& windows, BWindow* window,
                            const std::vector<BRect>& screens);
    // Its turn in placing at start-up and recording at quit; windows without keys have none.
    int placeTurn;
    // Its turn among the shown windows when a second start brings one forward.
    int frontTurn;
};

class AppWindows {
public:
    static const std::array<AppWindowRow, size_t(AppWindow::kCount)>& Table();

    // Creates every window of the table, in its order.
    void Create(DLApplication& application);
    // None before Create and after Forget.
    BWindow* Get(AppWindow window) const { return fWindows[size_t(window)]; }
    // Sizes and moves each window to its keys, in placing turns, the size first, so that the
    // window is judged on screen at the size it will have (WindowPlacement). A missing origin is
    // added as the window's default and used; a missing size is added as the window's bounds as
    // constructed, which leaves it as it is; one that is not a number leaves it so too, and none
    // grows beyond the largest screen.
    void Place(BMessage* store) const;
    // Replaces each window's keys with where it is and how large, hidden or not, in the same
    // turns.
    void Record(BMessage* store) const;
    // The active window if one is shown and active, else the first shown one in front turns;
    // none when none is shown.
    BWindow* Front() const;
    // Once the quit sequence has quit them all.
    void Forget();

private:
    std::array<BWindow*, size_t(AppWindow::kCount)> fWindows{};
};
