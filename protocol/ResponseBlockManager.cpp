#include "ResponseBlockManager.h"

#include <cstring>

#include "ReplyFraming.h"
#include "StringCoding.h"

ResponseBlockManager::ResponseBlockManager(const char* reply) {
    if (reply == nullptr) return;
    std::string body;
    if (!ReplyFraming::Body(reply, &body)) return;

    // Every LF ends one line and every line is one token, so an empty line is an empty value;
    // a CR before the LF belongs to the line end. A last line without its LF still counts.
    bool haveKey = false;
    size_t position = 0;
    while (position < body.size()) {
        size_t end = body.find('\n', position);
        if (end == std::string::npos) end = body.size();
        std::string token = body.substr(position, end - position);
        if (!token.empty() && token.back() == '\r') token.pop_back();
        if (haveKey)
            fPairs.back().value = std::move(token);
        else
            fPairs.push_back({std::move(token), std::nullopt});
        haveKey = !haveKey;
        position = end + 1;
    }
    fFirstPair.reserve(fPairs.size());
    for (size_t i = 0; i < fPairs.size(); i++) fFirstPair.emplace(fPairs[i].key, i);
}

ResponseBlockManager::~ResponseBlockManager() = default;

char* ResponseBlockManager::GetValue(const char* key, bool decode) {
    if (key == nullptr) return nullptr;
    const auto found = fFirstPair.find(key);
    if (found == fFirstPair.end()) return nullptr;
    std::optional<std::string>& value = fPairs[found->second].value;
    if (!value) return nullptr;
    return decode ? DecodeString(value->c_str()) : value->data();
}
