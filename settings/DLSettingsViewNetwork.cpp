/*
 * Builds the proxy and time-out controls from fixed rectangles inside two labelled boxes. The
 * first attach creates each box and then fills it, so the rectangles of the inner controls are
 * measured from their box, not from the view. Nothing is read from the settings or stored here:
 * the fields start empty, and the header's accessors hand them out.
 */
#include "DLSettingsViewNetwork.h"

#include "BBox.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMessage.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "MessageCodes.h"
#include "SettingsTabStyle.h"

namespace {

// Keeps a control's distance to the left, right and bottom edges of its box, so it stretches
// sideways and moves down when the box grows.
constexpr uint32 kFollowLeftRightBottom = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM;
// Room for the longest of the proxy box's labels, "Proxy Password"; the four fields line up.
constexpr float kProxyDivider = 95;

// One of the proxy box's four fields, one under the other from top on, 19 high.
BTextControl* AddProxyField(BBox* box, float top, const char* label, uint32 what) {
    // The field is 308 wide, so the divider at 95 leaves about 213 for the typed text. Callers
    // step top by 28, which leaves 9 between fields: 50 to 69, then 78 to 97.
    auto* field =
        new BTextControl(BRect(11, top, 319, top + 19), "tc", label, nullptr, new BMessage(what),
                         kFollowLeftRightBottom, kSettingsControlFlags);
    field->SetDivider(kProxyDivider);
    box->AddChild(field);
    return field;
}

}  // namespace

DLSettingsViewNetwork::DLSettingsViewNetwork(BRect frame)
    : BView(frame, "Network", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE) {
    SetViewColor(216, 216, 216);
}

DLSettingsViewNetwork::~DLSettingsViewNetwork() = default;

void DLSettingsViewNetwork::AttachedToWindow() {
    BView::AttachedToWindow();
    // Attaching again would otherwise stack a second set of controls over the first and overwrite
    // the pointers to it.
    if (fChildrenAdded) return;

    fProxyBox = new BBox(BRect(6, 4, 336, 166), "box", B_FOLLOW_ALL_SIDES, kSettingsBoxFlags,
                         B_FANCY_BORDER);
    fProxyBox->SetLabel("Proxy");
    AddChild(fProxyBox);

    fAddress = AddProxyField(fProxyBox, 50, "Address", kMsgProxyAddress);
    fPort = AddProxyField(fProxyBox, 78, "Port #", kMsgProxyPort);
    fProxyUser = AddProxyField(fProxyBox, 106, "Proxy User", kMsgProxyUser);
    fProxyPassword = AddProxyField(fProxyBox, 134, "Proxy Password", kMsgProxyPassword);
    // Hiding belongs to the inner text view, so it is set there, and for this field alone.
    fProxyPassword->TextView()->HideTyping(true);

    // Nothing can be imported on this system; the button stays as the window has always shown
    // it, disabled.
    fImport = new BButton(BRect(169, 16, 319, 40), "Button", "Import NetPositive Settings",
                          new BMessage(kMsgImportSettings), kFollowLeftRightBottom,
                          kSettingsControlFlags);
    fImport->SetEnabled(false);
    fProxyBox->AddChild(fImport);

    // Shares the row above the first field with the import button: this one ends at 155, the
    // button starts at 169.
    fUseProxy = new BCheckBox(BRect(10, 20, 155, 38), "checkbox", "User Proxy Server",
                              new BMessage(kMsgUseProxy), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                              kSettingsControlFlags);
    fProxyBox->AddChild(fUseProxy);

    fTimeOutBox = new BBox(BRect(7, 183, 334, 260), "box", B_FOLLOW_LEFT | B_FOLLOW_TOP,
                           kSettingsBoxFlags, B_FANCY_BORDER);
    fTimeOutBox->SetLabel("Network Time Out");
    AddChild(fTimeOutBox);

    fWait = new BTextControl(BRect(18, 35, 93, 54), "tc", "Wait ", nullptr,
                             new BMessage(kMsgNetworkTimeout), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                             kSettingsControlFlags);
    fWait->SetDivider(30);
    fTimeOutBox->AddChild(fWait);

    fExplanation = new BStringView(BRect(94, 40, 310, 52), "StringView",
                                   "Secondes before cancelling a connection.",
                                   B_FOLLOW_LEFT | B_FOLLOW_TOP, kSettingsControlFlags);
    fTimeOutBox->AddChild(fExplanation);

    fChildrenAdded = true;
}
