// What a fuzz target's LLVMFuzzerInitialize shares: a seed written into the corpus directory.
#pragma once

#include <cstdio>
#include <string>

// Writes bytes as the file name in the corpus directory, which the last argument that is not an
// option names; nothing when there is none.
inline void WriteSeed(int argc, char** argv, const char* name, const std::string& bytes) {
    for (int i = argc - 1; i > 0; i--) {
        const char* arg = argv[i];
        if (arg[0] == '-') continue;
        const std::string path = std::string(arg) + "/" + name;
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return;
    }
}
