/*
 * Wraps a C stream and keeps the first error in fStatus, so callers may write several times and
 * check once. Buffered bytes can fail as late as fclose, so only the result of Close tells that
 * the file is whole; the destructor closes without reporting.
 */
#include "OutputFile.h"

#include <sys/stat.h>

#include <cerrno>

OutputFile::~OutputFile() {
    if (fFile != nullptr) std::fclose(fFile);
}

status_t OutputFile::Open(const std::string& path) {
    if (fFile != nullptr) Close();
    // "x" makes fopen fail when the path exists.
    fFile = std::fopen(path.c_str(), "wx");
    fStatus = fFile != nullptr ? B_OK : status_from_errno(errno);
    return fStatus;
}

void OutputFile::Write(std::string_view bytes) {
    // After an error nothing more is written, so fStatus keeps the first one.
    if (fFile == nullptr || fStatus != B_OK || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), fFile) != bytes.size())
        fStatus = status_from_errno(errno);
}

status_t OutputFile::Close() {
    if (fFile == nullptr) return fStatus;
    if (std::fclose(fFile) != 0 && fStatus == B_OK) fStatus = status_from_errno(errno);
    // Cleared even when fclose failed, since the stream is gone either way and must not be closed
    // again.
    fFile = nullptr;
    return fStatus;
}

status_t MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return B_OK;
    return status_from_errno(errno);
}
