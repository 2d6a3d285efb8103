// One Markdown file per entry, YEAR/MONTH/STEM.md, with YAML front matter a site generator reads
// as a post's (title, date, journal, itemid, url, tags, mood, music, security, picture), every
// text quoted, and the entry's text as written below it.
#pragma once

#include "ExportWriter.h"

class MarkdownWriter : public ExportWriter {
public:
    status_t Begin(const std::string& folder, const std::string& title) override;
    status_t Write(const ExportedEntry& entry) override;
    status_t End() override { return B_OK; }

    // The file's whole text.
    static std::string Post(const ExportedEntry& entry);

private:
    std::string fFolder;
    std::string fMadeFolder;
};
