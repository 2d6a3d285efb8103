// What draft_write_child writes, so that the test can tell a whole draft from a torn one.
#pragma once

#include <string>

// Long enough that a kill often lands inside a write.
inline std::string ChildDraftText(int index) {
    const std::string line = "line of draft " + std::to_string(index) + "\n";
    std::string text;
    while (text.size() < 64 * 1024) text += line;
    return text;
}
