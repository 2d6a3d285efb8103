/*
 * Keeps the pairs in a vector in sending order and joins them into the form body on request.
 * Joining escapes nothing, so a value that may hold "&" or "=" has to be encoded when it is set,
 * and keys go out as given.
 */
#include "CommandBlockManager.h"

#include <algorithm>
#include <memory>

#include "StringCoding.h"

CommandBlockManager::CommandBlockManager() = default;

CommandBlockManager::~CommandBlockManager() = default;

void CommandBlockManager::SetValue(const char* key, const char* value, bool encode) {
    if (key == nullptr || value == nullptr) return;
    // Erasing before adding keeps one pair per key, which lets the lookups stop at the first
    // match.
    std::erase_if(fPairs, [key](const Pair& pair) { return pair.key == key; });
    if (encode) {
        std::unique_ptr<char[]> encoded(EncodeString(value));
        fPairs.push_back({key, encoded.get()});
    } else {
        fPairs.push_back({key, value});
    }
}

bool CommandBlockManager::HasValue(const char* key) const {
    if (key == nullptr) return false;
    return std::any_of(fPairs.begin(), fPairs.end(),
                       [key](const Pair& pair) { return pair.key == key; });
}

bool CommandBlockManager::RemoveValue(const char* key) {
    if (key == nullptr) return false;
    auto found = std::find_if(fPairs.begin(), fPairs.end(),
                              [key](const Pair& pair) { return pair.key == key; });
    if (found == fPairs.end()) return false;
    fPairs.erase(found);
    return true;
}

char* CommandBlockManager::GetValue(const char* key, bool decode) {
    if (key == nullptr) return nullptr;
    for (Pair& pair : fPairs) {
        if (pair.key != key) continue;
        // Writing through the undecoded pointer changes what is sent later.
        return decode ? DecodeString(pair.value.c_str()) : pair.value.data();
    }
    return nullptr;
}

char* CommandBlockManager::GetCommandBlock() const {
    std::string body;
    for (const Pair& pair : fPairs) {
        // Comparing addresses finds the first pair: a=1 and b=2 give "a=1&b=2", an empty block
        // gives "".
        if (&pair != &fPairs.front()) body += '&';
        body += pair.key;
        body += '=';
        body += pair.value;
    }
    return CopyText(body.data(), body.size());
}
