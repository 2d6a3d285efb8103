/*
 * Turns an item id and a journal name into two messages posted in order, without waiting for
 * either to be handled.
 */
#include "EntryOpening.h"

#include "BApplication.h"
#include "MessageCodes.h"

void OpenInEventEditor(const char* itemId, const std::string& journal) {
    be_app->PostMessage(kMsgClearEventEditor);
    BMessage edit(kMsgEditEvent);
    edit.AddString("itemid", itemId);
    if (!journal.empty()) edit.AddString("usejournal", journal.c_str());
    be_app->PostMessage(&edit);
}
