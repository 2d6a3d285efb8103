#include "EntryProperties.h"

#include <charconv>
#include <memory>

#include "CommandBlockManager.h"
#include "NumberedRows.h"
#include "ResponseBlockManager.h"

std::vector<std::string> SplitTags(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    std::vector<std::string> tags;
    while (true) {
        const size_t comma = text.find(',');
        std::string_view tag = text.substr(0, comma);
        const size_t first = tag.find_first_not_of(kBlanks);
        if (first != std::string_view::npos)
            tags.emplace_back(tag.substr(first, tag.find_last_not_of(kBlanks) - first + 1));
        if (comma == std::string_view::npos) return tags;
        text.remove_prefix(comma + 1);
    }
}

std::string JoinTags(const std::vector<std::string>& tags) {
    std::string text;
    for (const std::string& tag : tags) {
        if (!text.empty()) text += ", ";
        text += tag;
    }
    return text;
}

namespace {

// The number and the field of a key prefix + number + "_" + field, the number at most limit;
// 0 for any other key.
int64 SplitRowKey(std::string_view key, std::string_view prefix, int64 limit,
                  std::string_view* field) {
    if (!key.starts_with(prefix)) return 0;
    key.remove_prefix(prefix.size());
    int64 number = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    if (error != std::errc() || number <= 0 || number > limit || end == key.data() + key.size() ||
        *end != '_' || key.front() == '0')
        return 0;
    *field = key.substr(size_t(end - key.data()) + 1);
    return number;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number* number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number);
    return error == std::errc() && end == text.data() + text.size();
}

// One numbered row's fields; a field stays null until the row's first pair of that key.
struct RowFields {
    const char* itemId = nullptr;
    const char* first = nullptr;
    const char* second = nullptr;
};

void Keep(const char** field, const char* value) {
    if (*field == nullptr) *field = value;
}

// The property names this type holds, without "prop_".
constexpr const char* kPropertyNames[] = {"taglist",       "opt_backdated",  "opt_nocomments",
                                          "opt_screening", "current_mood",   "current_moodid",
                                          "current_music", "picture_keyword"};

void ApplyProperty(std::string_view name, std::string_view value, EntryProperties* properties) {
    if (name == "taglist")
        properties->tags = SplitTags(value);
    else if (name == "opt_backdated")
        properties->backdated = value == "1";
    else if (name == "opt_nocomments")
        properties->noComments = value == "1";
    else if (name == "opt_screening")
        properties->screening = value;
    else if (name == "current_mood")
        properties->mood = value;
    else if (name == "current_moodid")
        properties->moodId = value;
    else if (name == "current_music")
        properties->music = value;
    else if (name == "picture_keyword")
        properties->picture = value;
}

}  // namespace

std::map<int64, EntryProperties> ReadEntryProperties(ResponseBlockManager& reply) {
    const int64 eventCount = ReadRowCount(reply, "events_count").value_or(0);
    const int64 propertyCount = ReadRowCount(reply, "prop_count").value_or(0);
    // Events: item id, security, allow mask. Properties: item id, name, value.
    std::vector<RowFields> events(size_t(eventCount) + 1);
    std::vector<RowFields> properties(size_t(propertyCount) + 1);
    for (int32 i = 0; i < reply.CountPairs(); i++) {
        const char* value = reply.ValueAt(i);
        if (value == nullptr) continue;
        std::string_view field;
        if (const int64 row = SplitRowKey(reply.KeyAt(i), "events_", eventCount, &field)) {
            RowFields& fields = events[size_t(row)];
            if (field == "itemid") Keep(&fields.itemId, value);
            if (field == "security") Keep(&fields.first, value);
            if (field == "allowmask") Keep(&fields.second, value);
        } else if (const int64 row = SplitRowKey(reply.KeyAt(i), "prop_", propertyCount, &field)) {
            RowFields& fields = properties[size_t(row)];
            if (field == "itemid") Keep(&fields.itemId, value);
            if (field == "name") Keep(&fields.first, value);
            if (field == "value") Keep(&fields.second, value);
        }
    }
    std::map<int64, EntryProperties> found;
    int64 itemId = 0;
    for (const RowFields& row : events) {
        if (row.itemId == nullptr || !ReadNumber(row.itemId, &itemId)) continue;
        EntryProperties& entry = found[itemId];
        if (row.first != nullptr && *row.first != '\0') entry.security = row.first;
        if (row.second == nullptr || !ReadNumber(std::string_view(row.second), &entry.allowMask))
            entry.allowMask = 0;
    }
    for (const RowFields& row : properties) {
        if (row.itemId == nullptr || row.first == nullptr || !ReadNumber(row.itemId, &itemId))
            continue;
        ApplyProperty(row.first, row.second != nullptr ? row.second : "", &found[itemId]);
    }
    return found;
}

EntryProperties RequestedProperties(CommandBlockManager& request) {
    EntryProperties properties;
    for (const char* name : kPropertyNames) {
        const std::string key = std::string("prop_") + name;
        const std::unique_ptr<char[]> value(request.GetValue(key.c_str(), true));
        if (value != nullptr) ApplyProperty(name, value.get(), &properties);
    }
    const std::unique_ptr<char[]> security(request.GetValue("security", true));
    if (security != nullptr && security[0] != '\0') properties.security = security.get();
    const std::unique_ptr<char[]> mask(request.GetValue("allowmask", true));
    if (mask == nullptr || !ReadNumber(std::string_view(mask.get()), &properties.allowMask))
        properties.allowMask = 0;
    return properties;
}
