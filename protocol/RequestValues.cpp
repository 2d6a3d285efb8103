/*
 * Routes request values through the block's encoding, and leaves the journal key out when the name
 * is empty.
 */
#include "RequestValues.h"

#include "CommandBlockManager.h"

void SetEncodedValue(CommandBlockManager* block, const char* key, const std::string& value) {
    block->SetValue(key, value.c_str(), true);
}

void SetJournalValue(CommandBlockManager* block, const std::string& journal) {
    if (!journal.empty()) SetEncodedValue(block, "usejournal", journal);
}
