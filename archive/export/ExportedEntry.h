// One entry as every format writes it: the archive's fields under the names the formats give
// them, and where its files go.
#pragma once

#include <string>
#include <vector>

#include "JournalArchive.h"
#include "SupportDefs.h"

struct ExportedEntry {
    std::string title;
    // ISO 8601, "2024-05-01T13:45:00"; the archive keeps no offset. Empty when the server's time
    // was not one.
    std::string date;
    std::string journal;
    int64 itemId = 0;
    std::string url;
    std::vector<std::string> tags;
    std::string mood;
    std::string music;
    std::string security;
    std::string picture;
    // As written: HTML stays HTML.
    std::string text;

    // "2024" and "05"; "undated" and "" without a date.
    std::string Year() const;
    std::string Month() const;
    // "2024-05-01-1234-the-subject", "2024-05-01-1234" without a subject; names every file of
    // the entry, unique in its journal by the item id.
    std::string FileStem() const;
};

ExportedEntry ExportedFrom(const ArchivedEntry& entry, const std::string& journal);
