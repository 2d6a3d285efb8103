// How the program's list rows draw themselves into their list: a selected row on a light blue
// background inside a dotted outline, an unselected one on white when the whole row is asked
// for, and the text in the plain font at 11 points on one line at (left + 2, bottom - 3). Rows
// call these from DrawItem, in the list's window thread with the window locked.
#pragma once

#include "InterfaceDefs.h"

class BRect;
class BView;

// A row's four colours.
struct RowColors {
    rgb_color selectedBackground = {180, 210, 255, 255};
    rgb_color background = {255, 255, 255, 255};
    rgb_color selectedText = {0, 0, 0, 255};
    rgb_color text = {0, 0, 0, 255};
};

// The background (for a selected row, or when complete), the outline of a selected row, and the
// row's font, in that order.
void DrawRowBackground(BView* owner, BRect frame, bool selected, bool complete,
                       const RowColors& colors);
// The text colours, then the text; a line break in the text is shown as a space.
void DrawRowText(BView* owner, BRect frame, const char* text, bool selected,
                 const RowColors& colors);
