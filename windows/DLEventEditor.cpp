#include "DLEventEditor.h"

#include "BView.h"

namespace {
constexpr float kMinWidth = 395;
constexpr float kMinHeight = 218;
constexpr float kMaxSize = 16384;
}  // namespace

DLEventEditor::DLEventEditor()
    : BWindow(BRect(100, 100, 495, 318), "Event Editor", B_TITLED_WINDOW, 0, B_CURRENT_WORKSPACE) {
    fBackground =
        new BView(BRect(0, 0, 395, 218), "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
    fBackground->SetViewColor(219, 219, 219);
    AddChild(fBackground);
    SetSizeLimits(kMinWidth, kMaxSize, kMinHeight, kMaxSize);
}

DLEventEditor::~DLEventEditor() = default;

// Runs in the window thread: the close box only hides the window.
bool DLEventEditor::QuitRequested() {
    Hide();
    return false;
}

void DLEventEditor::SetItemId(const char* itemId) { fItemId = itemId != nullptr ? itemId : ""; }

void DLEventEditor::SetJournal(const char* journal) {
    fJournal = journal != nullptr ? journal : "";
}

void DLEventEditor::ClearEditor() {}

void DLEventEditor::GetItem() {}
