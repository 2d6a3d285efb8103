// The "postevent" request: the entry, its subject, the minute of sending and the current post
// options, in the order the server expects. Optional keys are sent only when their option is
// set; the exchange appends the keys every request carries.
#pragma once

#include <ctime>

#include "PostOptions.h"

class CommandBlockManager;

class PostEventRequest {
public:
    // The five date fields come from local, one reading of the clock.
    static void Fill(CommandBlockManager* block, const char* event, const char* subject,
                     const std::tm& local, const PostOptions& options);
    // The clock read once, in local time.
    static std::tm LocalNow();
};
