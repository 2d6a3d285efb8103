// The screen: its frame in screen coordinates, asked of the GUI thread. Any thread may use it.
#pragma once

#include "BRect.h"
#include "InterfaceDefs.h"

class BWindow;

class BScreen {
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    // The screen the window is on.
    explicit BScreen(BWindow* window);

    bool IsValid() const;
    // Right and bottom inclusive: a 1024 x 768 screen is (0, 0, 1023, 767).
    BRect Frame() const;

private:
    int32 fIndex = 0;
    bool fValid = false;
};
