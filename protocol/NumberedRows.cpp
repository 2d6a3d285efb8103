/*
 * Turns a numbered listing in a parsed reply into a bounded count, then into the texts found under
 * the keys up to that count.
 */
#include "NumberedRows.h"

#include "ResponseBlockManager.h"

std::optional<int32> ReadRowCount(ResponseBlockManager& reply, const char* countKey) {
    const char* text = reply.GetValue(countKey, false);
    if (text == nullptr) return std::nullopt;
    const int64 limit = reply.CountPairs();
    int64 count = 0;
    // Reading stops once the limit is passed, so no count of digits can overflow.
    for (; *text >= '0' && *text <= '9' && count <= limit; text++)
        count = count * 10 + (*text - '0');
    // With 12 pairs, "999" stops being read at 99 and gives 12; text without a leading digit gives
    // 0 rather than nullopt.
    return int32(count < limit ? count : limit);
}

std::vector<std::string> ReadNumberedValues(ResponseBlockManager& reply, int32 count,
                                            const char* prefix, const char* suffix) {
    std::vector<std::string> values;
    for (int32 i = 1; i <= count; i++) {
        const std::string key = prefix + std::to_string(i) + suffix;
        if (const char* value = reply.GetValue(key.c_str(), false)) values.emplace_back(value);
    }
    return values;
}
