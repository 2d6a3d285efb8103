// Any reply text must give the History tab's rows and the Event Editor's fields without reading
// outside it: counts are trusted only as far as the reply goes, and a time text of any length
// is cut without reading past its end.
#include <cstdint>
#include <string>

#include "EventRequest.h"
#include "ResponseBlockManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reply(reinterpret_cast<const char*>(data), size);
    ResponseBlockManager block(reply.c_str());
    if (auto rows = EventRequest::ReadList(block))
        for (const ListedEvent& row : *rows) (void)(row.text.size() + row.itemId.size());
    const FetchedEvent fetched = EventRequest::ReadFetched(block);
    if (fetched.date) (void)(fetched.date->year.size() + fetched.date->second.size());
    (void)EventRequest::CutTime(reply);
    return 0;
}
