/*
 * Writes each entry to a file of its own, opened and closed within one Write, so End has nothing
 * left to do. Post builds the text; Write finds the folder from the entry's year and month.
 * fMadeFolder remembers the last folder made, which spares the mkdir calls while entries of one
 * month follow each other.
 */
#include "MarkdownWriter.h"

#include "ExportText.h"
#include "OutputFile.h"

namespace {

// The quotes keep YAML from reading a value such as "true" as something other than text, or a
// colon in a title as syntax.
void AppendField(const char* name, const std::string& value, std::string* out) {
    *out += name;
    *out += ": ";
    AppendQuoted(value, out);
    *out += '\n';
}

}  // namespace

status_t MarkdownWriter::Begin(const std::string& folder, const std::string&) {
    fFolder = folder;
    // Forgotten so that the first entry of a new export makes its folders even if the path is the
    // same as before.
    fMadeFolder.clear();
    return B_OK;
}

std::string MarkdownWriter::Post(const ExportedEntry& entry) {
    std::string post = "---\n";
    AppendField("title", entry.title, &post);
    // A post without a date is one a generator dates by itself.
    if (!entry.date.empty()) AppendField("date", entry.date, &post);
    AppendField("journal", entry.journal, &post);
    post += "itemid: " + std::to_string(entry.itemId) + "\n";
    AppendField("url", entry.url, &post);
    // A YAML flow list; without tags it comes out as "[]".
    post += "tags: [";
    for (size_t i = 0; i < entry.tags.size(); i++) {
        if (i > 0) post += ", ";
        AppendQuoted(entry.tags[i], &post);
    }
    post += "]\n";
    AppendField("mood", entry.mood, &post);
    AppendField("music", entry.music, &post);
    AppendField("security", entry.security, &post);
    AppendField("picture", entry.picture, &post);
    post += "---\n";
    // Below the closing "---" the text is no longer YAML, so it is repaired but neither quoted nor
    // escaped.
    post += ValidUtf8(entry.text);
    if (!entry.text.empty() && entry.text.back() != '\n') post += '\n';
    return post;
}

status_t MarkdownWriter::Write(const ExportedEntry& entry) {
    std::string folder = fFolder + "/" + entry.Year();
    if (!entry.Month().empty()) folder += "/" + entry.Month();
    status_t status = B_OK;
    if (folder != fMadeFolder) {
        // The year's folder comes first, as mkdir makes one level. Without a month both paths are
        // the same, and the second call finds the folder there.
        if ((status = MakeFolder(fFolder + "/" + entry.Year())) != B_OK ||
            (status = MakeFolder(folder)) != B_OK)
            return status;
        fMadeFolder = folder;
    }
    OutputFile file;
    if ((status = file.Open(folder + "/" + entry.FileStem() + ".md")) != B_OK) return status;
    file.Write(Post(entry));
    return file.Close();
}
