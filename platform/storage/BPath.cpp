/*
 * Builds an absolute path as text and keeps it with a status that says whether it may be used.
 * SetTo does the work: it puts the current directory in front of a relative path, adds the leaf,
 * normalises the text and, when asked, resolves links through the file system. Append and
 * GetParent go through SetTo too, so their results have the same form.
 */
#include "BPath.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// Removes ".", ".." and empty components from an absolute path.
std::string lexical_normal_form(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped. "/a/./b//../c" becomes
            // "/a/c", and "/../x" becomes "/x".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    if (parts.empty()) return "/";
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    return result;
}

// Resolves symbolic links of an existing path, or of its existing parent when only the leaf
// is missing.
status_t resolve_links(std::string* path) {
    char resolved[PATH_MAX];
    if (realpath(path->c_str(), resolved) != nullptr) {
        *path = resolved;
        return B_OK;
    }
    // Only a missing entry gets a second try through its parent. If the parent is missing too, the
    // call fails.
    if (errno != ENOENT) return status_from_errno(errno);
    size_t slash = path->rfind('/');
    std::string parent = slash == 0 ? "/" : path->substr(0, slash);
    if (realpath(parent.c_str(), resolved) == nullptr) return status_from_errno(errno);
    // A parent of "/" is turned into an empty string below, since the tail brings its own slash:
    // "/" and "/x" give "/x", not "//x".
    std::string base = resolved;
    *path = (base == "/" ? "" : base) + path->substr(slash);
    return B_OK;
}

}  // namespace

BPath::BPath() = default;

BPath::BPath(const char* path, const char* leaf, bool normalize) { SetTo(path, leaf, normalize); }

BPath::BPath(const BPath& other) = default;

BPath& BPath::operator=(const BPath& other) = default;

BPath::~BPath() = default;

status_t BPath::InitCheck() const { return fStatus; }

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize) {
    Unset();
    if (path == nullptr || path[0] == '\0' || (leaf != nullptr && leaf[0] == '/'))
        return fStatus = B_BAD_VALUE;
    std::string full;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) == nullptr) return fStatus = status_from_errno(errno);
        full = std::string(cwd) + "/";
    }
    full += path;
    if (leaf != nullptr) full += std::string("/") + leaf;
    // Runs before links are resolved, so ".." removes the name in front of it even when that name
    // is a symbolic link.
    full = lexical_normal_form(full);
    if (normalize) {
        status_t status = resolve_links(&full);
        if (status != B_OK) return fStatus = status;
    }
    fPath = std::move(full);
    return fStatus = B_OK;
}

status_t BPath::Append(const char* path, bool normalize) {
    if (fStatus != B_OK) return fStatus;
    if (path == nullptr || path[0] == '/') return B_BAD_VALUE;
    if (path[0] == '\0') return B_OK;
    // SetTo clears fPath before it reads its argument, so it needs a copy. If SetTo then fails,
    // the old path is gone, whereas the checks above leave it untouched.
    std::string base = fPath;
    return SetTo(base.c_str(), path, normalize);
}

void BPath::Unset() {
    fPath.clear();
    fStatus = B_NO_INIT;
}

const char* BPath::Path() const { return fStatus == B_OK ? fPath.c_str() : nullptr; }

const char* BPath::Leaf() const {
    if (fStatus != B_OK) return nullptr;
    return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const {
    if (parent == nullptr) return B_BAD_VALUE;
    if (fStatus != B_OK) return fStatus;
    if (fPath == "/") {
        parent->Unset();
        return B_ENTRY_NOT_FOUND;
    }
    size_t slash = fPath.rfind('/');
    // The parent text is a literal or a temporary copy, so parent may be this same object.
    return parent->SetTo(slash == 0 ? "/" : fPath.substr(0, slash).c_str());
}
