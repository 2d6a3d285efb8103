// The Settings window's "Network" tab: the HTTP proxy's address, port, user name, password
// (typed hidden) and on/off box, the disabled import button, and the connection time-out. Its
// controls are added on the first attach only; their messages go to the window, which stores them
// (DLSettings). Every method runs with the Settings window locked.
#pragma once

#include "BView.h"

class BBox;
class BButton;
class BCheckBox;
class BStringView;
class BTextControl;

class DLSettingsViewNetwork : public BView {
public:
    explicit DLSettingsViewNetwork(BRect frame);
    ~DLSettingsViewNetwork() override;

    void AttachedToWindow() override;

    // The controls; null until the view has first been attached.
    BTextControl* AddressField() const { return fAddress; }
    BTextControl* PortField() const { return fPort; }
    BTextControl* ProxyUserField() const { return fProxyUser; }
    BTextControl* ProxyPasswordField() const { return fProxyPassword; }
    BTextControl* WaitField() const { return fWait; }
    BCheckBox* UseProxyBox() const { return fUseProxy; }
    BButton* ImportButton() const { return fImport; }

private:
    BBox* fProxyBox = nullptr;
    BTextControl* fAddress = nullptr;
    BTextControl* fPort = nullptr;
    BTextControl* fProxyUser = nullptr;
    BTextControl* fProxyPassword = nullptr;
    BButton* fImport = nullptr;
    BCheckBox* fUseProxy = nullptr;
    BBox* fTimeOutBox = nullptr;
    BTextControl* fWait = nullptr;
    BStringView* fExplanation = nullptr;
    bool fChildrenAdded = false;
};
