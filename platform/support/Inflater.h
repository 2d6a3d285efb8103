// Undoes the gzip and deflate content codings of HTTP bodies. Keeps no state between calls; any
// thread may call it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class Inflater {
public:
    enum class Format {
        kGzip,     // one or more gzip members
        kDeflate,  // a zlib stream, or raw deflate data as some servers send it
    };

    // Appends the decompressed bytes of compressed to out, at most limit of them. True when the
    // data ended properly and fit; false when it was malformed, cut short or larger than limit,
    // out then holding what came before the fault.
    static bool Inflate(std::string_view compressed, Format format, size_t limit, std::string* out);
};
