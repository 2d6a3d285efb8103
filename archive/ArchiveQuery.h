// What the user types into the Archive's search field, read as a query of the word index. Every
// word must occur, in any order, each as the start of a word, so that a search narrows as the
// user types ("lak" finds "lake" and "lakes"). Words in double quotes must occur together in
// that order; a quote left open runs to the end, its last word again as a start. Case and
// accents do not count ("cafe" finds "Café"). Blanks, control characters and bytes that are no
// part of a well-formed UTF-8 character separate words; words of punctuation alone are ignored.
// Plain functions; any thread may use them.
#pragma once

#include <string>

class ArchiveQuery {
public:
    // The full-text query for the typed text; empty when it names no word.
    static std::string FromTyped(const std::string& typed);
};
