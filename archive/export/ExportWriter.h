// What writes one journal's entries in one format into a folder of its own: Begin, every entry
// in the order of their times, End. Each format keeps memory flat however many entries come:
// what it writes goes out as it comes. One thread.
#pragma once

#include <memory>
#include <string>

#include "ExportFormat.h"
#include "ExportedEntry.h"
#include "SupportDefs.h"

class ExportWriter {
public:
    virtual ~ExportWriter() = default;

    // folder exists and is empty; title names the journal to a reader.
    virtual status_t Begin(const std::string& folder, const std::string& title) = 0;
    virtual status_t Write(const ExportedEntry& entry) = 0;
    virtual status_t End() = 0;

    static std::unique_ptr<ExportWriter> Make(ExportFormat format);
};
