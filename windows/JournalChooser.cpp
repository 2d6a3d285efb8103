/*
 * Keeps the menu's marked item and fSelected in step. Choose follows the user's pick, Forget falls
 * back to the first item, and Add restores the choice that Forget remembered.
 */
#include "JournalChooser.h"

#include "BMenuItem.h"
#include "BMessage.h"
#include "BPopUpMenu.h"

namespace {
constexpr char kOwnJournal[] = "default";
}  // namespace

JournalChooser::JournalChooser(uint32 chosenCode)
    : fMenu(new BPopUpMenu("Journals", true, true, B_ITEMS_IN_COLUMN)), fChosenCode(chosenCode) {
    BMenuItem* own = new BMenuItem(kOwnJournal, new BMessage(fChosenCode));
    fMenu->AddItem(own);
    own->SetMarked(true);
}

bool JournalChooser::Choose(BMessage* message) {
    void* source = nullptr;
    // The pointer is only compared with the menu's items here; it may be dereferenced only once it
    // is found among them.
    if (message->FindPointer("source", &source) != B_OK ||
        fMenu->IndexOf(static_cast<BMenuItem*>(source)) < 0)
        return false;
    const std::string label = static_cast<BMenuItem*>(source)->Label();
    fSelected = label == kOwnJournal ? "" : label;
    // A pick made by the user cancels the pending restoration, so a later Add cannot override it.
    fForgotten.clear();
    return true;
}

void JournalChooser::Add(const char* journal) {
    BMenuItem* item = new BMenuItem(journal, new BMessage(fChosenCode));
    fMenu->AddItem(item);
    if (fForgotten.empty() || journal != fForgotten) return;
    item->SetMarked(true);
    fSelected = journal;
    fForgotten.clear();
}

void JournalChooser::Forget() {
    // Must be saved before fSelected is cleared below, or Add would have nothing to match.
    fForgotten = fSelected;
    while (fMenu->CountItems() > 1) delete fMenu->RemoveItem(1);
    fSelected.clear();
    fMenu->ItemAt(0)->SetMarked(true);
}
