// One journal.json: {"journal": ..., "entries": [...]}, each entry an object of the fields
// docs/export.md describes, written out as it comes.
#pragma once

#include "ExportWriter.h"
#include "OutputFile.h"

class JsonWriter : public ExportWriter {
public:
    status_t Begin(const std::string& folder, const std::string& title) override;
    status_t Write(const ExportedEntry& entry) override;
    status_t End() override;

    // One entry's object.
    static std::string Object(const ExportedEntry& entry);

private:
    OutputFile fFile;
    bool fFirst = true;
};
