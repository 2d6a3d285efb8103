// Where an export is written: a temporary folder beside the target, which takes the target's
// name only once every file is in it, so that a cancel, a failure or a crash leaves no half
// export. The target is never written over: when its name is taken, "NAME-2", "NAME-3", ... is
// used. The temporary folder is held locked while the export runs (flock, which ends with the
// process), so that the next export beside it can tell one whose process is gone and remove it.
// One thread.
#pragma once

#include <string>

#include "SupportDefs.h"

class ExportFolder {
public:
    static constexpr char kTemporaryPrefix[] = ".quillbeam-export-";

    ExportFolder() = default;
    // Removes the temporary folder unless it was put in place.
    ~ExportFolder();
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;

    // Removes what exports that ended unfinished left beside target, then makes the temporary
    // folder there. The target's parent folder must exist.
    status_t Make(const std::string& target);
    const std::string& Path() const { return fPath; }
    // Renames the temporary folder to the target or the first free name after it, which placed
    // gets.
    status_t PutInPlace(std::string* placed);

    // Removes the temporary folders in folder that no running export holds.
    static void RemoveLeftovers(const std::string& folder);

private:
    void _Discard();

    std::string fTarget;
    std::string fPath;
    int fLock = -1;
};
