#include "DLAccount.h"

#include "BView.h"
#include "HistoryJournals.h"

DLAccount::DLAccount()
    : BWindow(BRect(100, 100, 461, 355), "Account Manager", B_TITLED_WINDOW,
              B_NOT_ZOOMABLE | B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE, B_CURRENT_WORKSPACE) {
    fBackground =
        new BView(BRect(0, 0, 361, 255), "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
    fBackground->SetViewColor(216, 216, 216);
    AddChild(fBackground);
    fHistory = std::make_unique<HistoryJournals>();
    AddHandler(fHistory.get());
}

DLAccount::~DLAccount() { RemoveHandler(fHistory.get()); }

// Runs in the window thread: the close box only hides the window.
bool DLAccount::QuitRequested() {
    Hide();
    return false;
}

void DLAccount::CleanUp() {}

void DLAccount::FillList() {}
