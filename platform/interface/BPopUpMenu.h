// A menu that pops up from a menu field: by default in radio mode, with the field showing the
// marked item's label; with labelFromMarked false the field keeps the menu's name.
#pragma once

#include "BMenu.h"

class BPopUpMenu : public BMenu {
public:
    explicit BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
                        menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BPopUpMenu() override;
};
