// Values that requests about entries share: every value that comes from the server or the user
// travels encoded, so that no "&" or "=" in it can end its pair early (ids, names and digits
// come out as they went in), and the journal is named only when it is not the user's own.
#pragma once

#include <string>

class CommandBlockManager;

void SetEncodedValue(CommandBlockManager* block, const char* key, const std::string& value);
// "usejournal", only for a journal other than the user's own (empty).
void SetJournalValue(CommandBlockManager* block, const std::string& journal);
