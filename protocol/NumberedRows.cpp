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

namespace {

// The row number of a key prefix + number + suffix, the number written as std::to_string
// writes it (no sign, no leading zero), or 0 for any other key.
int64 RowNumber(std::string_view key, std::string_view prefix, std::string_view suffix,
                int64 limit) {
    if (!key.starts_with(prefix) || !key.ends_with(suffix)) return 0;
    if (key.size() <= prefix.size() + suffix.size()) return 0;
    const std::string_view digits =
        key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    if (digits.front() == '0') return 0;
    int64 number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') return 0;
        number = number * 10 + (digit - '0');
        if (number > limit) return 0;
    }
    return number;
}

}  // namespace

std::vector<std::string_view> ReadNumberedValues(ResponseBlockManager& reply, int32 count,
                                                 const char* prefix, const char* suffix) {
    if (count <= 0) return {};
    // Each row's first pair, which a lookup of its key would find; -1 while none is seen.
    std::vector<int32> firstPair(size_t(count) + 1, -1);
    for (int32 i = 0; i < reply.CountPairs(); i++) {
        const int64 row = RowNumber(reply.KeyAt(i), prefix, suffix, count);
        if (row > 0 && firstPair[size_t(row)] < 0) firstPair[size_t(row)] = i;
    }
    std::vector<std::string_view> values;
    values.reserve(size_t(count));
    for (int32 row = 1; row <= count; row++) {
        const int32 pair = firstPair[size_t(row)];
        if (pair < 0) continue;
        if (const char* value = reply.ValueAt(pair)) values.emplace_back(value);
    }
    return values;
}
