/*
 * Shows the journal server's host, path and secure switch and reports changes to the window by
 * message. The three values are also kept in the view, because SetServer can come before the first
 * attach, when there are no controls yet; that attach then builds the controls from them. Later
 * edits by the user do not reach the kept values, so the controls are the place to read the
 * current state.
 */
#include "DLSettingsViewServer.h"

#include "BBox.h"
#include "BCheckBox.h"
#include "BMessage.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "MessageCodes.h"
#include "SettingsTabStyle.h"

namespace {

constexpr uint32 kFollowLeftRightTop = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP;

}  // namespace

DLSettingsViewServer::DLSettingsViewServer(BRect frame)
    : BView(frame, "Server", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE) {
    SetViewColor(216, 216, 216);
}

DLSettingsViewServer::~DLSettingsViewServer() = default;

void DLSettingsViewServer::SetServer(const char* host, const char* path, bool secure) {
    fHostText = host;
    fPathText = path;
    fSecureValue = secure;
    // The values above are enough at this point: AttachedToWindow will read them when it creates
    // the controls.
    if (!fChildrenAdded) return;
    fHost->SetText(host);
    fPath->SetText(path);
    fSecure->SetValue(secure ? B_CONTROL_ON : B_CONTROL_OFF);
}

void DLSettingsViewServer::AttachedToWindow() {
    BView::AttachedToWindow();
    if (fChildrenAdded) return;

    fServerBox = new BBox(BRect(6, 4, 336, 150), "box", B_FOLLOW_ALL_SIDES, kSettingsBoxFlags,
                          B_FANCY_BORDER);
    fServerBox->SetLabel("Journal Server");
    AddChild(fServerBox);

    // The host is passed at creation, before the modification message is set, so showing the
    // stored value is not reported as an edit. Two codes then come from this one field:
    // kMsgServerHost for a committed text and kMsgServerHostEdited for each change.
    fHost =
        new BTextControl(BRect(11, 22, 319, 41), "tc", "Host", fHostText.c_str(),
                         new BMessage(kMsgServerHost), kFollowLeftRightTop, kSettingsControlFlags);
    fHost->SetDivider(50);
    // Every edit is looked at, so that a whole address pasted in fills all three at once.
    fHost->SetModificationMessage(new BMessage(kMsgServerHostEdited));
    fServerBox->AddChild(fHost);

    fPath =
        new BTextControl(BRect(11, 50, 319, 69), "tc", "Path", fPathText.c_str(),
                         new BMessage(kMsgServerPath), kFollowLeftRightTop, kSettingsControlFlags);
    fPath->SetDivider(50);
    fServerBox->AddChild(fPath);

    fSecure =
        new BCheckBox(BRect(10, 78, 319, 96), "checkbox", "Use Secure Connection (HTTPS)",
                      new BMessage(kMsgServerSecure), kFollowLeftRightTop, kSettingsControlFlags);
    // The check box takes no starting value when created, so the kept one is set afterwards.
    fSecure->SetValue(fSecureValue ? B_CONTROL_ON : B_CONTROL_OFF);
    fServerBox->AddChild(fSecure);

    fHint = new BStringView(BRect(12, 108, 319, 120), "StringView",
                            "Pasting a whole address into Host fills all three:",
                            B_FOLLOW_LEFT | B_FOLLOW_TOP, kSettingsControlFlags);
    fServerBox->AddChild(fHint);
    fHintExample = new BStringView(BRect(12, 124, 319, 136), "StringView", "https://host:port/path",
                                   B_FOLLOW_LEFT | B_FOLLOW_TOP, kSettingsControlFlags);
    fServerBox->AddChild(fHintExample);

    // From here on SetServer writes to the controls too, so all three must exist before this is
    // set.
    fChildrenAdded = true;
}
