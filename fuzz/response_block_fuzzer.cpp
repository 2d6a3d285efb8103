// Any reply text, chunked or not, must parse without reading outside it; every key found must
// give back a value or none, plain and decoded, and numbered rows must read within it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "NumberedRows.h"
#include "ResponseBlockManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reply(reinterpret_cast<const char*>(data), size);
    ResponseBlockManager block(reply.c_str());
    for (const char* key : {"success", "errmsg", "friend_count", "events_1_event", ""}) {
        if (const char* value = block.GetValue(key, false)) (void)strlen(value);
        std::unique_ptr<char[]> decoded(block.GetValue(key, true));
        if (decoded) (void)strlen(decoded.get());
    }
    if (std::optional<int32> count = ReadRowCount(block, "friend_count"))
        for (std::string_view name : ReadNumberedValues(block, *count, "friend_", "_user"))
            (void)strlen(name.data());
    return 0;
}
