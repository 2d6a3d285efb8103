// The framing of any byte stream comes out the same whether it is fed at once or in pieces of
// sizes taken from the input itself, and a decoded chunked body is never longer than the input.
#include <cstdint>
#include <cstdlib>

#include "ReplyFraming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t step = size_t(data[0] % 16) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    ReplyFraming whole;
    whole.Feed(bytes, length);
    ReplyFraming pieces;
    for (size_t i = 0; i < length; i += step)
        pieces.Feed(bytes + i, length - i < step ? length - i : step);

    if (whole.IsComplete() != pieces.IsComplete()) abort();
    if (whole.GetFraming() != pieces.GetFraming()) abort();
    if (whole.DecodedBody() != pieces.DecodedBody()) abort();
    if (whole.DecodedBody().size() > length) abort();
    return 0;
}
