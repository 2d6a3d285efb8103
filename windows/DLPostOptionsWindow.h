// The Post Options window: the choices for the next entry. It cannot be resized; the
// application shows it on "bx16" and sets its "Auto-Formatting" box at start-up with the window
// locked. Its close box only hides it.
#pragma once

#include "BWindow.h"

class BCheckBox;
class DLPostOptionsWindowMainView;

class DLPostOptionsWindow : public BWindow {
public:
    DLPostOptionsWindow();
    ~DLPostOptionsWindow() override;

    // Hides the window and answers false.
    bool QuitRequested() override;

    BCheckBox* AutoFormatBox() const;

private:
    DLPostOptionsWindowMainView* fMainView;
};
