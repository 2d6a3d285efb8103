// A test's look at a file: all of its bytes, or "" when it cannot be read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
