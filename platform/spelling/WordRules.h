// Which stretches of a paragraph are words to look up: letters (any script, with their
// combining marks), joined by apostrophes inside a word. Left out are HTML tags and entities,
// URLs, e-mail addresses and words with digits. Offsets and lengths count UTF-16 units, as the
// text widgets do. Pure functions; any thread.
#pragma once

#include <string_view>
#include <vector>

#include "SupportDefs.h"

struct WordRange {
    int32 start = 0;
    int32 length = 0;

    bool operator==(const WordRange&) const = default;
};

std::vector<WordRange> WordsToCheck(std::u16string_view paragraph);

// The word of paragraph that holds offset (or ends there), as WordsToCheck finds it; a range of
// length 0 when there is none.
WordRange WordAt(std::u16string_view paragraph, int32 offset);
