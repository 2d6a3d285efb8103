// The about box: the program's icon, name and version. Created hidden at start-up and centred on
// its screen then; "OK" and the close box only hide it again.
#pragma once

#include "BWindow.h"

class DLAboutMainView;

class DLAboutWindow : public BWindow {
public:
    DLAboutWindow();
    ~DLAboutWindow() override;

    // Hides the window and answers false.
    bool QuitRequested() override;

    DLAboutMainView* MainView() const { return fMainView; }

    // The left-top corner that centres a window frame on a screen frame, in whole pixels: each
    // size is rounded up, and each half rounds toward zero.
    static BPoint CenteredOrigin(BRect screenFrame, BRect windowFrame);

private:
    DLAboutMainView* fMainView;
};
