/*
 * Parses a whole reply once into key and value pairs, taken from alternating lines of the body,
 * and answers lookups from an index over them. ReplyFraming undoes a chunked body first, so chunk
 * sizes never appear as keys.
 */
#include "ResponseBlockManager.h"

#include <cstring>
#include <string_view>

#include "ReplyFraming.h"
#include "StringCoding.h"

ResponseBlockManager::ResponseBlockManager(const char* reply) {
    if (reply == nullptr) return;
    std::string_view text(reply);
    size_t headerEnd = text.find("\n\r\n");
    if (headerEnd == std::string_view::npos) return;
    std::string_view body = text.substr(headerEnd + 3);

    ReplyFraming framing;
    framing.Feed(text.data(), headerEnd + 3);
    std::string dechunked;
    // Tested before the body is fed, because a broken chunk changes the framing; the part decoded
    // until then is still used.
    if (framing.GetFraming() == ReplyFraming::Framing::kChunked) {
        framing.Feed(body.data(), body.size());
        dechunked = framing.DecodedBody();
        body = dechunked;
    }

    // Runs of LF separate tokens; CR stays part of a token.
    bool haveKey = false;
    size_t position = 0;
    while (position < body.size()) {
        size_t end = body.find('\n', position);
        if (end == std::string_view::npos) end = body.size();
        if (end > position) {
            std::string token(body.substr(position, end - position));
            // "success\nOK\nerrmsg" gives success the value OK and leaves errmsg as a key without
            // a value, which GetValue reports as null.
            if (haveKey)
                fPairs.back().value = std::move(token);
            else
                fPairs.push_back({std::move(token), std::nullopt});
            haveKey = !haveKey;
        }
        position = end + 1;
    }
    fFirstPair.reserve(fPairs.size());
    // emplace keeps an existing entry, so the first of several equal keys wins.
    for (size_t i = 0; i < fPairs.size(); i++) fFirstPair.emplace(fPairs[i].key, i);
}

ResponseBlockManager::~ResponseBlockManager() = default;

char* ResponseBlockManager::GetValue(const char* key, bool decode) {
    if (key == nullptr) return nullptr;
    const auto found = fFirstPair.find(key);
    if (found == fFirstPair.end()) return nullptr;
    std::optional<std::string>& value = fPairs[found->second].value;
    if (!value) return nullptr;
    // Undecoded, the pointer leads into the stored pair itself and is valid only while this object
    // lives.
    return decode ? DecodeString(value->c_str()) : value->data();
}
