#include "Inflater.h"

#include <zlib.h>

#include <algorithm>

namespace {

// A zlib stream starts with a header whose method is deflate and whose two bytes, read as one
// big-endian number, are a multiple of 31.
bool HasZlibHeader(std::string_view data) {
    if (data.size() < 2) return false;
    const unsigned first = static_cast<unsigned char>(data[0]);
    const unsigned second = static_cast<unsigned char>(data[1]);
    return (first & 0x0F) == 8 && (first * 256 + second) % 31 == 0;
}

}  // namespace

bool Inflater::Inflate(std::string_view compressed, Format format, size_t limit, std::string* out) {
    // 15 window bits; +16 reads a gzip wrapper, a negative count raw deflate.
    int windowBits = 15 + 16;
    if (format == Format::kDeflate) windowBits = HasZlibHeader(compressed) ? 15 : -15;
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(std::min<size_t>(compressed.size(), UINT32_MAX));
    const size_t start = out->size();
    char buffer[16 * 1024];
    bool ended = false;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        const int result = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof(buffer) - stream.avail_out;
        if (out->size() - start + produced > limit) {
            out->append(buffer, limit - (out->size() - start));
            break;
        }
        out->append(buffer, produced);
        if (result == Z_STREAM_END) {
            // A gzip body may hold several members one after the other.
            if (format == Format::kGzip && stream.avail_in > 0 && inflateReset(&stream) == Z_OK)
                continue;
            ended = stream.avail_in == 0;
            break;
        }
        // An error, or the input ran out before the stream's end: malformed or cut short.
        if (result != Z_OK || (produced == 0 && stream.avail_in == 0)) break;
    }
    inflateEnd(&stream);
    return ended;
}
