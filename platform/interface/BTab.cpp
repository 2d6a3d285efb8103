/*
 * Keeps a tab's label and view, and deletes the view itself only while no view tree holds it.
 */
#include "BTab.h"

#include "BTabView.h"
#include "BView.h"

BTab::BTab(BView* contents) : fView(contents) {}

BTab::~BTab() {
    if (fView != nullptr && fView->Parent() == nullptr && fView->Window() == nullptr) delete fView;
}

const char* BTab::Label() const {
    if (fHasLabel) return fLabel.c_str();
    if (fView != nullptr && fView->Name() != nullptr) return fView->Name();
    return "";
}

void BTab::SetLabel(const char* label) {
    fHasLabel = label != nullptr;
    fLabel = label != nullptr ? label : "";
    if (fTabView != nullptr) fTabView->Invalidate();
}

bool BTab::IsSelected() const { return fSelected; }

BView* BTab::View() const { return fView; }

void BTab::SetView(BView* view) {
    // A selected tab's view is in the container, so it stays; the same view given again must
    // return early, or the deletion below would free the view being set.
    if (fSelected || view == fView) return;
    if (fView != nullptr && fView->Parent() == nullptr && fView->Window() == nullptr) delete fView;
    fView = view;
    if (fTabView != nullptr) fTabView->Invalidate();
}
