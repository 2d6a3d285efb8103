// Exports an archive as the program does and stops for good after the first progress it
// reports, telling its parent so on standard output: a test kills it there, half way.
// Usage: archive_export_child ARCHIVE FORMAT TARGET
#include <unistd.h>

#include <cstdio>

#include "ArchiveExport.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    ExportRequest request;
    request.archivePath = argv[1];
    request.format = ExportFormatNamed(argv[2]).value_or(ExportFormat::kMarkdown);
    request.user = "someone";
    request.target = argv[3];
    ArchiveExport::Run(request, nullptr, [](int64, int64) {
        std::puts("half way");
        std::fflush(stdout);
        for (;;) pause();
    });
    return 1;
}
