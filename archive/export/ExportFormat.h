// The formats the archive is exported in, with the names the command line and the window use.
#pragma once

#include <optional>
#include <string>

enum class ExportFormat {
    kMarkdown,  // one file per entry with YAML front matter, as site generators read posts
    kJson,      // one journal.json of every entry
    kHtml,      // a site of pages, by year and month, that opens from the disk
};

// "markdown", "json" or "html".
const char* ExportFormatName(ExportFormat format);
std::optional<ExportFormat> ExportFormatNamed(const std::string& name);
