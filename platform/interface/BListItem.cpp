/*
 * Holds a row's size and flags and computes its default size from a font. The setters only store
 * values: they neither redraw the row nor notify its list.
 */
#include "BListItem.h"

#include <cmath>

#include "BFont.h"
#include "BListView.h"

BListItem::BListItem(uint32 outlineLevel, bool expanded)
    : fOutlineLevel(outlineLevel), fExpanded(expanded) {}

BListItem::~BListItem() = default;

const char* BListItem::AccessibleText() const { return ""; }

// owner and font must not be null.
void BListItem::Update(BView* owner, const BFont* font) {
    font_height height;
    // A list measures each font once, not once per row: rows come by the thousand.
    if (auto* list = dynamic_cast<BListView*>(owner))
        list->_FontHeight(*font, &height);
    else
        font->GetHeight(&height);
    // Rounded up to whole pixels: 10.2 + 2.6 + 0 gives 13.
    SetHeight(std::ceil(height.ascent + height.descent + height.leading));
    SetWidth(owner->Bounds().Width());
}

float BListItem::Height() const { return fHeight; }
float BListItem::Width() const { return fWidth; }
void BListItem::SetHeight(float height) { fHeight = height; }
void BListItem::SetWidth(float width) { fWidth = width; }
bool BListItem::IsSelected() const { return fSelected; }
// Sets the row's flag alone; BListView::Select also moves the list's selection and sends its
// message.
void BListItem::Select() { fSelected = true; }
void BListItem::Deselect() { fSelected = false; }
void BListItem::SetEnabled(bool enabled) { fEnabled = enabled; }
bool BListItem::IsEnabled() const { return fEnabled; }
uint32 BListItem::OutlineLevel() const { return fOutlineLevel; }
bool BListItem::IsExpanded() const { return fExpanded; }
void BListItem::SetExpanded(bool expanded) { fExpanded = expanded; }
