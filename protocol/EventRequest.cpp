#include "EventRequest.h"

#include <memory>

#include "CommandBlockManager.h"
#include "NumberedRows.h"
#include "RequestValues.h"
#include "ResponseBlockManager.h"

namespace {

std::string Cut(const std::string& text, size_t first, size_t count) {
    return first + count <= text.size() ? text.substr(first, count) : std::string();
}

}  // namespace

void EventRequest::FillList(CommandBlockManager* block, const std::string& journal) {
    block->SetValue("mode", "getevents", false);
    block->SetValue("truncate", "60", false);
    block->SetValue("selecttype", "lastn", false);
    block->SetValue("howmany", "50", false);
    block->SetValue("lineendings", "unix", false);
    SetJournalValue(block, journal);
    block->SetValue("ver", "1", false);
}

std::optional<std::vector<ListedEvent>> EventRequest::ReadList(ResponseBlockManager& reply) {
    const std::optional<int32> count = ReadRowCount(reply, "events_count");
    if (!count) return std::nullopt;
    std::vector<ListedEvent> events;
    for (int32 i = 1; i <= *count; i++) {
        const std::string prefix = "events_" + std::to_string(i);
        const char* itemId = reply.GetValue((prefix + "_itemid").c_str(), false);
        if (itemId == nullptr) continue;
        std::unique_ptr<char[]> text(reply.GetValue((prefix + "_event").c_str(), true));
        events.push_back({text != nullptr ? text.get() : "", itemId});
    }
    return events;
}

void EventRequest::FillFetch(CommandBlockManager* block, const std::string& itemId,
                             const std::string& journal) {
    block->SetValue("mode", "getevents", false);
    block->SetValue("selecttype", "one", false);
    SetEncodedValue(block, "itemid", itemId);
    block->SetValue("lineendings", "unix", false);
    SetJournalValue(block, journal);
    block->SetValue("ver", "1", false);
}

FetchedEvent EventRequest::ReadFetched(ResponseBlockManager& reply) {
    FetchedEvent fetched;
    if (std::unique_ptr<char[]> text{reply.GetValue("events_1_event", true)})
        fetched.text = text.get();
    const char* time = reply.GetValue("events_1_eventtime", false);
    if (time == nullptr) return fetched;
    if (const char* subject = reply.GetValue("events_1_subject", false)) fetched.subject = subject;
    fetched.date = CutTime(time);
    return fetched;
}

void EventRequest::FillSave(CommandBlockManager* block, const std::string& itemId,
                            const std::string& journal, const EventFields& fields) {
    block->SetValue("mode", "editevent", false);
    SetEncodedValue(block, "itemid", itemId);
    block->SetValue("lineendings", "unix", false);
    SetEncodedValue(block, "subject", fields.subject);
    SetEncodedValue(block, "event", fields.text);
    SetJournalValue(block, journal);
    SetEncodedValue(block, "year", fields.date.year);
    SetEncodedValue(block, "mon", fields.date.month);
    SetEncodedValue(block, "day", fields.date.day);
    SetEncodedValue(block, "hour", fields.date.hour);
    SetEncodedValue(block, "min", fields.date.minute);
    block->SetValue("ver", "1", false);
}

void EventRequest::FillDelete(CommandBlockManager* block, const std::string& itemId,
                              const std::string& journal, const EventFields& fetched) {
    EventFields emptied = fetched;
    emptied.text.clear();
    FillSave(block, itemId, journal, emptied);
}

EventDate EventRequest::CutTime(const std::string& time) {
    return {Cut(time, 0, 4),  Cut(time, 5, 2),  Cut(time, 8, 2),
            Cut(time, 11, 2), Cut(time, 14, 2), Cut(time, 17, 2)};
}
