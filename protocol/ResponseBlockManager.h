// The key/value pairs of one reply: the body after the header block, split into lines that
// alternate key and value, each line one token (an empty line is an empty value), its line end
// LF or CR LF. The body is first freed of its chunked coding, so that chunk sizes never become
// keys, and of a gzip or deflate content coding. Plain object without a lock; it keeps no
// reference to the reply text.
#pragma once

#include <optional>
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

private:
    struct Pair {
        std::string key;
        std::optional<std::string> value;
    };
    std::vector<Pair> fPairs;
    // Each key's first pair, so that a reply of many rows is read in time linear in its size;
    // the views point into fPairs, which never changes after parsing.
    std::unordered_map<std::string_view, size_t> fFirstPair;
};
