// A whole file's bytes, for tests that check what a program left on disk; empty when it cannot be
// read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string FileData(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
