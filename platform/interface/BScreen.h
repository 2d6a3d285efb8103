// The screen: its frame in screen coordinates, asked of the GUI thread. Any thread may use it.
#pragma once

#include "BPoint.h"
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
    // The application's window that shows at point (screen coordinates): where windows
    // overlap, the one in front, as the window system stacks them. Null where none of the
    // application's windows shows, another program's window covering the point included. The
    // window may quit right after: compare the pointer, call nothing on it without its lock.
    BWindow* WindowAt(BPoint point) const;

private:
    int32 fIndex = 0;
    bool fValid = false;
};
