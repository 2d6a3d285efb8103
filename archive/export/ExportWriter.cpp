/*
 * Picks the writer for a format and hands the caller a new one to own; a value outside the enum
 * gives nullptr.
 */
#include "ExportWriter.h"

#include "HtmlSiteWriter.h"
#include "JsonWriter.h"
#include "MarkdownWriter.h"

std::unique_ptr<ExportWriter> ExportWriter::Make(ExportFormat format) {
    switch (format) {
        case ExportFormat::kMarkdown:
            return std::make_unique<MarkdownWriter>();
        case ExportFormat::kJson:
            return std::make_unique<JsonWriter>();
        case ExportFormat::kHtml:
            return std::make_unique<HtmlSiteWriter>();
    }
    return nullptr;
}
