/*
 * Streams one JSON document through fFile: Begin writes the head and opens the array, Write adds
 * one object, End closes the brackets. The calls must come in that order, and the file is complete
 * JSON only after End. A failed write is kept in fFile and comes back from the next Write or from
 * End.
 */
#include "JsonWriter.h"

#include "ExportText.h"

namespace {

// The comma comes first, so this fits after any member but an object's first. name goes out as it
// is and must need no escaping.
void AppendMember(const char* name, const std::string& value, std::string* out) {
    *out += ",\"";
    *out += name;
    *out += "\":";
    AppendQuoted(value, out);
}

}  // namespace

status_t JsonWriter::Begin(const std::string& folder, const std::string& title) {
    status_t status = fFile.Open(folder + "/journal.json");
    if (status != B_OK) return status;
    std::string head = "{\"journal\":";
    AppendQuoted(title, &head);
    head += ",\"entries\":[\n";
    fFile.Write(head);
    fFirst = true;
    return B_OK;
}

std::string JsonWriter::Object(const ExportedEntry& entry) {
    std::string object = "{\"title\":";
    AppendQuoted(entry.title, &object);
    // A missing date is null, while other empty fields are written as empty strings.
    if (entry.date.empty())
        object += ",\"date\":null";
    else
        AppendMember("date", entry.date, &object);
    AppendMember("journal", entry.journal, &object);
    object += ",\"itemid\":" + std::to_string(entry.itemId);
    AppendMember("url", entry.url, &object);
    object += ",\"tags\":[";
    for (size_t i = 0; i < entry.tags.size(); i++) {
        if (i > 0) object += ',';
        AppendQuoted(entry.tags[i], &object);
    }
    object += ']';
    AppendMember("mood", entry.mood, &object);
    AppendMember("music", entry.music, &object);
    AppendMember("security", entry.security, &object);
    AppendMember("picture", entry.picture, &object);
    AppendMember("text", entry.text, &object);
    object += '}';
    return object;
}

status_t JsonWriter::Write(const ExportedEntry& entry) {
    // The comma goes before each entry but the first, since Write cannot know whether another
    // follows and JSON allows none after the last.
    if (!fFirst) fFile.Write(",\n");
    fFirst = false;
    fFile.Write(Object(entry));
    return fFile.Status();
}

status_t JsonWriter::End() {
    // Without entries the array holds just line breaks, which is still valid JSON.
    fFile.Write("\n]}\n");
    return fFile.Close();
}
