/*
 * Copies an archived entry into the form the writers share and derives folder and file names from
 * it. The slices of date rely on it being empty or laid out as ExportedFrom builds it: year at 0,
 * month at 5, time at 11.
 */
#include "ExportedEntry.h"

#include "ExportNames.h"

std::string ExportedEntry::Year() const { return date.empty() ? "undated" : date.substr(0, 4); }

std::string ExportedEntry::Month() const { return date.empty() ? "" : date.substr(5, 2); }

std::string ExportedEntry::FileStem() const {
    // A title without ASCII letters or digits has an empty slug, and the stem then ends at the
    // item id.
    const std::string slug = Slug(title);
    return (date.empty() ? "undated" : date.substr(0, 10)) + "-" + std::to_string(itemId) +
           (slug.empty() ? "" : "-" + slug);
}

ExportedEntry ExportedFrom(const ArchivedEntry& entry, const std::string& journal) {
    ExportedEntry exported;
    exported.title = entry.subject;
    // The character at index 10 gives way to "T"; a time that fails the check leaves date empty.
    if (SyncRequest::IsSyncTime(entry.eventTime))
        exported.date = entry.eventTime.substr(0, 10) + "T" + entry.eventTime.substr(11);
    exported.journal = journal;
    exported.itemId = entry.itemId;
    exported.url = entry.url;
    exported.tags = entry.properties.tags;
    exported.mood = entry.properties.mood;
    exported.music = entry.properties.music;
    exported.security = entry.properties.security;
    exported.picture = entry.properties.picture;
    exported.text = entry.text;
    return exported;
}
