// Compressed bodies for the replies of tests: text deflated with zlib, with windowBits choosing
// the form as deflateInit2 takes it (15 + 16: gzip, 15: a zlib stream, -15: raw deflate).
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

inline std::string Compressed(const std::string& text, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY),
        Z_OK);
    std::string out(compressBound(uLong(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
