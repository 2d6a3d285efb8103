// A file the export writes: made new (never over an existing one), written through a buffer,
// and closed with the first error any write met; and the folders it goes into. One thread.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "SupportDefs.h"

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    status_t Open(const std::string& path);
    void Write(std::string_view bytes);
    // The first error so far.
    status_t Status() const { return fStatus; }
    // The first error of the opening, the writes or the closing; B_OK when every byte is out.
    status_t Close();

private:
    std::FILE* fFile = nullptr;
    status_t fStatus = B_NO_INIT;
};

// Makes the folder (0755) unless it is there.
status_t MakeFolder(const std::string& path);
