/*
 * Translates between formats and their names through one table, so both directions agree; a format
 * new to the enum needs a row here.
 */
#include "ExportFormat.h"

namespace {

constexpr struct {
    ExportFormat format;
    const char* name;
} kFormats[] = {
    {ExportFormat::kMarkdown, "markdown"},
    {ExportFormat::kJson, "json"},
    {ExportFormat::kHtml, "html"},
};

}  // namespace

const char* ExportFormatName(ExportFormat format) {
    for (const auto& known : kFormats)
        if (known.format == format) return known.name;
    return "";
}

// The match is exact: "JSON" gives nullopt.
std::optional<ExportFormat> ExportFormatNamed(const std::string& name) {
    for (const auto& known : kFormats)
        if (name == known.name) return known.format;
    return std::nullopt;
}
