// A line between groups of items in a menu. It has no label and no message, is never enabled
// and cannot be invoked.
#pragma once

#include "BMenuItem.h"

class BSeparatorItem : public BMenuItem {
public:
    BSeparatorItem();
    ~BSeparatorItem() override;

    // A separator stays disabled.
    void SetEnabled(bool enabled) override;
};
