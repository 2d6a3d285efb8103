// Opening a past entry in the Event Editor, as the History tab and the Archive do when a row is
// invoked: "cled" goes to the application first, so the editor is cleared before the entry
// fetched for it arrives, then "ehev" with the item id and, for a journal other than the
// user's own, "usejournal". Any thread may call it.
#pragma once

#include <string>

void OpenInEventEditor(const char* itemId, const std::string& journal);
