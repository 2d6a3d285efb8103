// The framing of any byte stream comes out the same whether it is fed at once or in pieces of
// sizes taken from the input itself, and a decoded chunked body is never longer than the input.
// A reply's body, freed of its codings, stays within its limit, and a decompressed reply is
// framed by its length and gives the same body again. With the first byte's high bit set, the
// rest is served as a gzip or deflate body, so that the decoder meets arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ReplyFraming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t step = size_t(data[0] % 16) + 1;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 0x80) {
        const char* coding = data[0] & 0x40 ? "deflate" : "gzip";
        input = std::string("HTTP/1.1 200 OK\r\nContent-Encoding: ") + coding + "\r\n\r\n" + input;
    }
    const char* bytes = input.data();
    const size_t length = input.size();

    ReplyFraming whole;
    whole.Feed(bytes, length);
    ReplyFraming pieces;
    for (size_t i = 0; i < length; i += step)
        pieces.Feed(bytes + i, length - i < step ? length - i : step);

    if (whole.IsComplete() != pieces.IsComplete()) abort();
    if (whole.IsBroken() != pieces.IsBroken()) abort();
    if (whole.GetFraming() != pieces.GetFraming()) abort();
    if (whole.DecodedBody() != pieces.DecodedBody()) abort();
    if (whole.DecodedBody().size() > length) abort();

    std::string body;
    if (ReplyFraming::Body(input, &body) && body.size() > ReplyFraming::kMaxDecodedBody) abort();
    std::string decompressed;
    if (ReplyFraming::Decompressed(input, &decompressed)) {
        ReplyFraming again;
        again.Feed(decompressed.data(), decompressed.size());
        if (!again.IsComplete() || again.IsCompressed()) abort();
        std::string same;
        if (!ReplyFraming::Body(decompressed, &same) || same != body) abort();
    }
    return 0;
}
