#include "ResponseBlockManager.h"

#include <cstring>

#include "ReplyFraming.h"
#include "StringCoding.h"

namespace {

// memchr's stride, several times that of a loop over the bytes.
size_t CountLines(const char* text, size_t size) {
    size_t lines = 0;
    for (const char* end = text + size;
         (text = static_cast<const char*>(memchr(text, '\n', size_t(end - text)))) != nullptr;
         text++)
        lines++;
    return lines;
}

}  // namespace

ResponseBlockManager::ResponseBlockManager(const char* reply) {
    if (reply == nullptr) return;
    if (!ReplyFraming::Body(reply, &fText)) return;

    // Every LF ends one line and every line is one token, so an empty line is an empty value;
    // a CR before the LF belongs to the line end. A last line without its LF still counts.
    char* const text = fText.data();
    const size_t size = fText.size();
    fPairs.reserve(CountLines(text, size) / 2 + 1);
    bool haveKey = false;
    size_t position = 0;
    while (position < size) {
        char* line = text + position;
        auto* lineEnd = static_cast<char*>(memchr(line, '\n', size - position));
        const size_t end = lineEnd != nullptr ? size_t(lineEnd - text) : size;
        size_t length = end - position;
        if (length > 0 && line[length - 1] == '\r') length--;
        // At the end of a last line without its LF this is the string's own terminator.
        line[length] = '\0';
        if (haveKey)
            fPairs.back().value = line;
        else
            fPairs.push_back({std::string_view(line, length), nullptr});
        haveKey = !haveKey;
        position = end + 1;
    }
}

ResponseBlockManager::~ResponseBlockManager() = default;

ResponseBlockManager::Pair* ResponseBlockManager::_Find(std::string_view key) {
    if (++fLookups == 1) {
        for (Pair& pair : fPairs)
            if (pair.key == key) return &pair;
        return nullptr;
    }
    if (fFirstPair.empty() && !fPairs.empty()) {
        fFirstPair.reserve(fPairs.size());
        for (size_t i = 0; i < fPairs.size(); i++) fFirstPair.emplace(fPairs[i].key, i);
    }
    const auto found = fFirstPair.find(key);
    return found != fFirstPair.end() ? &fPairs[found->second] : nullptr;
}

char* ResponseBlockManager::GetValue(const char* key, bool decode) {
    if (key == nullptr) return nullptr;
    Pair* pair = _Find(key);
    if (pair == nullptr || pair->value == nullptr) return nullptr;
    return decode ? DecodeString(pair->value) : pair->value;
}
