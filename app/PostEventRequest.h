// The "postevent" request: the entry, its subject, the minute of sending and the current post
// options, in the order the server expects. Optional keys are sent only when their option is
// set; the exchange appends the keys every request carries.
#pragma once

#include <ctime>

#include "PostOptions.h"

class CommandBlockManager;

class PostEventRequest {
public:
    // How far in the past an entry's date may lie before the post asks to backdate it.
    static constexpr std::time_t kBackdateLeeway = 60;

    // The five date fields come from the entry's own date when it has one, else from now, one
    // reading of the clock in local time.
    static void Fill(CommandBlockManager* block, const char* event, const char* subject,
                     const std::tm& now, const PostOptions& options);
    // Whether an entry dated in the past by more than the leeway, and not backdated, should be
    // offered backdating before it is sent: servers refuse an entry older than the journal's
    // latest one unless it is backdated.
    static bool AsksToBackdate(const EntrySettings& entry, std::time_t now);
    // The clock read once, in local time.
    static std::tm LocalNow();
};
