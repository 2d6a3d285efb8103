// One row of a list view: its height and width, whether it is selected and enabled, and how it
// draws itself (DrawItem, which every row class provides). A row is used by the thread that
// holds its list's window lock; the list view draws it from its own Draw.
#pragma once

#include "SupportDefs.h"

class BFont;
class BListView;
class BRect;
class BView;

class BListItem {
public:
    explicit BListItem(uint32 outlineLevel = 0, bool expanded = true);
    virtual ~BListItem();
    BListItem(const BListItem&) = delete;
    BListItem& operator=(const BListItem&) = delete;

    // Draws the row into frame (owner's coordinates) with owner's drawing calls. complete asks
    // for the whole row, background included.
    virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
    // Called by the list when the row is added: takes owner's width and the font's line
    // height (ascent + descent + leading, rounded up) as the row's height.
    virtual void Update(BView* owner, const BFont* font);
    // Ours: the text the row shows, which a screen reader reads as the row's name; the list
    // asks for it when the row is added and whenever the row is invalidated. "" by default.
    virtual const char* AccessibleText() const;

    // The row's height in pixels: a row of height 15 covers 15 pixel lines.
    float Height() const;
    float Width() const;
    void SetHeight(float height);
    void SetWidth(float width);
    bool IsSelected() const;
    void Select();
    void Deselect();
    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    uint32 OutlineLevel() const;
    bool IsExpanded() const;
    void SetExpanded(bool expanded);

private:
    friend class BListView;

    // The list the row is in, if any: a row is in one list at most, and asking costs no search.
    const BListView* fList = nullptr;
    float fHeight = 0;
    float fWidth = 0;
    uint32 fOutlineLevel;
    bool fExpanded;
    bool fSelected = false;
    bool fEnabled = true;
};
