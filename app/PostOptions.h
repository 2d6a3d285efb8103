// The current post options: what the user chose in the Post Options window for the next entry.
// Each text is absent until chosen. A plain value.
#pragma once

#include <optional>
#include <string>

struct PostOptions {
    std::optional<std::string> music;
    std::optional<std::string> moodId;
    std::optional<std::string> moodName;
    // "public", "private" or "friends"; "friends" goes out as a mask of all friends.
    std::optional<std::string> security;
    // "default" is the user's own journal and is not named in the request.
    std::optional<std::string> journal;
    std::optional<std::string> picture;
    bool autoformat = true;
};
