// The Settings window's "Server" tab: the journal server's host (with an optional ":port"), the
// request path, and whether to connect securely. Its controls are added on the first attach,
// which is when the tab is first selected; until then it keeps the values it is given and the
// controls start with them. Their messages go to the window, which stores them (DLSettings).
// Every method runs with the Settings window locked.
#pragma once

#include <string>

#include "BView.h"

class BBox;
class BCheckBox;
class BStringView;
class BTextControl;

class DLSettingsViewServer : public BView {
public:
    explicit DLSettingsViewServer(BRect frame);
    ~DLSettingsViewServer() override;

    void AttachedToWindow() override;

    // Shows the three settings, in the controls once they exist.
    void SetServer(const char* host, const char* path, bool secure);

    // The controls; null until the view has first been attached.
    BTextControl* HostField() const { return fHost; }
    BTextControl* PathField() const { return fPath; }
    BCheckBox* SecureBox() const { return fSecure; }

private:
    std::string fHostText;
    std::string fPathText;
    bool fSecureValue = false;

    BBox* fServerBox = nullptr;
    BTextControl* fHost = nullptr;
    BTextControl* fPath = nullptr;
    BCheckBox* fSecure = nullptr;
    BStringView* fHint = nullptr;
    BStringView* fHintExample = nullptr;
    bool fChildrenAdded = false;
};
