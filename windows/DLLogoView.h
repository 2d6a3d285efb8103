// The login window's logo: the program's 180 x 185 logo image as the view's background bitmap,
// stretched with the view and redrawn after every resize. Without the image the view shows only
// its colour. Runs in the login window's thread, or under its lock.
#pragma once

#include <memory>

#include "BBitmap.h"
#include "BView.h"

class DLLogoView : public BView {
public:
    explicit DLLogoView(BRect frame);
    ~DLLogoView() override;

    void AttachedToWindow() override;
    void FrameResized(float newWidth, float newHeight) override;

    // The decoded logo, or null when the image could not be loaded.
    const BBitmap* Logo() const { return fLogo.get(); }

private:
    std::unique_ptr<BBitmap> fLogo;
};
