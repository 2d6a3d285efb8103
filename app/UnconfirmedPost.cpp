/*
 * Asks for a journal's latest entries and looks for one particular entry in the reply, comparing
 * subject and text byte for byte.
 */
#include "UnconfirmedPost.h"

#include <memory>

#include "CommandBlockManager.h"
#include "NumberedRows.h"
#include "RequestValues.h"
#include "ResponseBlockManager.h"

void UnconfirmedPost::FillCheck(CommandBlockManager* block, const PostedEntry& entry) {
    block->SetValue("mode", "getevents", false);
    block->SetValue("selecttype", "lastn", false);
    block->SetValue("howmany", std::to_string(kCheckedEntries).c_str(), false);
    block->SetValue("lineendings", "unix", false);
    SetJournalValue(block, entry.journal);
    block->SetValue("ver", "1", false);
}

bool UnconfirmedPost::Listed(ResponseBlockManager& reply, const PostedEntry& entry) {
    // Without a readable count the loop does not run, and the result is false.
    const std::optional<int32> count = ReadRowCount(reply, "events_count");
    for (int32 i = 1; count && i <= *count; i++) {
        // Rows count from 1, so the first is read from "events_1_subject" and "events_1_event".
        const std::string prefix = "events_" + std::to_string(i);
        const char* subject = reply.GetValue((prefix + "_subject").c_str(), false);
        std::unique_ptr<char[]> text(reply.GetValue((prefix + "_event").c_str(), true));
        // A row without text does not match, while a missing subject matches an entry whose
        // subject is empty.
        if (text != nullptr && entry.text == text.get() &&
            entry.subject == (subject != nullptr ? subject : ""))
            return true;
    }
    return false;
}
