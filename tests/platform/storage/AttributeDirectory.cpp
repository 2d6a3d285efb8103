/*
 * Finds, once per process, a base directory whose file system accepts user extended attributes,
 * and makes a fresh directory under it for each call. The test's own root is probed first by
 * setting a real attribute; if that fails, a directory in the build tree is probed instead.
 */
#include "AttributeDirectory.h"

#include <stdlib.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "TestDirectories.h"

namespace {

bool keeps_user_attributes(const std::string& directory) {
    std::string probe = directory + "/probe";
    std::ofstream(probe).put('x');
    bool kept = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    std::filesystem::remove(probe);
    return kept;
}

// Removes the fallback directory when the test process ends.
struct Fallback {
    std::string path;
    ~Fallback() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

const std::string& base_directory() {
    // Declared before base, so it is destroyed after it. Its path stays empty when the test root
    // is used, and then nothing is removed at exit.
    static Fallback fallback;
    static const std::string base = [] {
        std::string root = TestDirectories::Current().Root() + "/files";
        std::filesystem::create_directories(root);
        if (keeps_user_attributes(root)) return root;
        std::string pattern = std::string(QB_TEST_BINARY_DIR) + "/xattr-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        if (!keeps_user_attributes(pattern))
            throw std::runtime_error("no file system here keeps user extended attributes");
        fallback.path = pattern;
        return pattern;
    }();
    return base;
}

}  // namespace

std::string AttributeDirectory() {
    std::string pattern = base_directory() + "/case-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}
