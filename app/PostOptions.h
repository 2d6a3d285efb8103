// The current post options: what the user chose in the Post Options window for the next entry.
// Each text is absent until chosen. A plain value.
#pragma once

#include <optional>
#include <string>

#include "SupportDefs.h"

// What is set on the entry itself, handed over whole by each "Save": what is not set is absent.
struct EntrySettings {
    // As typed: comma-separated.
    std::optional<std::string> tags;
    // "YYYY-MM-DD HH:MM" in local time; absent: the minute of sending.
    std::optional<std::string> date;
    bool backdated = false;
    // "disabled", or the screening "F" (from non-friends) or "A" (from everyone); absent:
    // comments allowed.
    std::optional<std::string> comments;
    // The ticked friend groups' bits, sent with security "usemask".
    uint32 allowMask = 0;
};

struct PostOptions {
    std::optional<std::string> music;
    std::optional<std::string> moodId;
    std::optional<std::string> moodName;
    // "public", "private", "friends" or "usemask"; "friends" goes out as a mask of all friends,
    // "usemask" with the entry's allowMask.
    std::optional<std::string> security;
    // "default" is the user's own journal and is not named in the request.
    std::optional<std::string> journal;
    std::optional<std::string> picture;
    bool autoformat = true;
    EntrySettings entry;
};
