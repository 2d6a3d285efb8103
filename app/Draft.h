// What a user has written and not yet posted: the subject, the entry text and the post options
// that SendEvent would send with them. The autoformat flag is a setting of the program, not of
// one entry, and is not part of a draft. A plain value.
#pragma once

#include <string>

#include "PostOptions.h"

struct Draft {
    std::string subject;
    std::string text;
    PostOptions options;

    // Nothing typed: options alone are not kept as a draft.
    bool IsEmpty() const { return subject.empty() && text.empty(); }
};
