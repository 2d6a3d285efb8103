// The key/value pairs of one reply: the body after the header block, split into lines that
// alternate key and value, each line one token (an empty line is an empty value), its line end
// LF or CR LF. The body is first freed of its chunked coding, so that chunk sizes never become
// keys, and of a gzip or deflate content coding. Plain object without a lock; it keeps no
// reference to the reply text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ResponseBlockManager {
public:
    // Parses the raw reply (status line, headers and body, zero-terminated); null gives no pairs.
    explicit ResponseBlockManager(const char* reply);
    ~ResponseBlockManager();
    ResponseBlockManager(const ResponseBlockManager&) = delete;
    ResponseBlockManager& operator=(const ResponseBlockManager&) = delete;

    // The value of the first pair with exactly this key, or none when there is no such pair or
    // it has no value. Without decode it is the block's own text, valid while the block lives;
    // with decode a new decoded copy (delete[]).
    char* GetValue(const char* key, bool decode);

    int32_t CountPairs() const { return int32_t(fPairs.size()); }
    // The pairs in the reply's order, for reading a long list in one pass: the index'th key and
    // its value (null when the pair has none), the block's own texts, valid while it lives. A
    // key is compared whole, zero bytes inside it included.
    std::string_view KeyAt(int32_t index) const { return fPairs[size_t(index)].key; }
    const char* ValueAt(int32_t index) const { return fPairs[size_t(index)].value; }

private:
    struct Pair {
        std::string_view key;
        char* value;
    };
    // The body, each line end replaced by zero bytes, so that every token is a zero-terminated
    // text in place; the pairs point into it.
    std::string fText;
    std::vector<Pair> fPairs;
    // Each key's first pair, built at the second lookup: a list reply is read by one lookup of
    // its count and one pass over the pairs, and needs no index at all.
    std::unordered_map<std::string_view, size_t> fFirstPair;
    int fLookups = 0;

    Pair* _Find(std::string_view key);
};
