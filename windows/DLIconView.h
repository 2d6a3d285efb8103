// The about box's icon: the program's 33 x 33 icon image as the view's background bitmap.
// Without the image the view shows nothing. Runs in the about window's thread, or under its lock.
#pragma once

#include <memory>

#include "BBitmap.h"
#include "BView.h"

class DLIconView : public BView {
public:
    explicit DLIconView(BRect frame);
    ~DLIconView() override;

    void AttachedToWindow() override;

    // The decoded icon, or null when the image could not be loaded.
    const BBitmap* Icon() const { return fIcon.get(); }

private:
    std::unique_ptr<BBitmap> fIcon;
};
