// The ordered key/value list of one request, rendered as a form body. A block holds at most one
// pair per key; setting a key again moves it to the end. Plain object without a lock: one thread
// builds it, sends it and destroys it.
#pragma once

#include <string>
#include <vector>

class CommandBlockManager {
public:
    CommandBlockManager();
    ~CommandBlockManager();
    CommandBlockManager(const CommandBlockManager&) = delete;
    CommandBlockManager& operator=(const CommandBlockManager&) = delete;

    // Replaces any pair with this key by a new last pair holding a copy of value, encoded with
    // EncodeString when encode is true. A null key or value is ignored.
    void SetValue(const char* key, const char* value, bool encode);
    bool HasValue(const char* key) const;
    // Removes the first pair with this key; true when there was one.
    bool RemoveValue(const char* key);
    // The value of the first pair with this key, or none. Without decode it is the block's own
    // text, valid until the pair is replaced or the block destroyed; with decode it is a new
    // decoded copy (delete[]).
    char* GetValue(const char* key, bool decode);
    // A new text (delete[]): key "=" value for every pair in order, joined by "&", as stored.
    char* GetCommandBlock() const;

private:
    struct Pair {
        std::string key;
        std::string value;
    };
    std::vector<Pair> fPairs;
};
