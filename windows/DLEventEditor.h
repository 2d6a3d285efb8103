// The Event Editor: the window in which one past entry is edited. Created hidden at start-up;
// its close box only hides it. The application sets the entry's item id and journal from its
// thread before it asks for the entry.
#pragma once

#include <string>

#include "BWindow.h"

class DLEventEditor : public BWindow {
public:
    DLEventEditor();
    ~DLEventEditor() override;

    // Hides the window and answers false.
    bool QuitRequested() override;

    // The server's item id of the entry to edit, copied; null empties it.
    void SetItemId(const char* itemId);
    const char* ItemId() const { return fItemId.c_str(); }
    // The journal the entry belongs to, copied; empty means the user's own. Null empties it.
    void SetJournal(const char* journal);
    const char* Journal() const { return fJournal.c_str(); }

    // Empty the fields and fetch the entry; the window has no fields yet, so there is nothing to
    // empty or fill.
    void ClearEditor();
    void GetItem();

private:
    BView* fBackground;
    std::string fItemId;
    std::string fJournal;
};
