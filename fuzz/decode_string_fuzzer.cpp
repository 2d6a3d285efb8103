// Decoding reads nothing past the text, never grows it, and undoes encoding exactly.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "StringCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the zero byte is caught.
    std::unique_ptr<char[]> text(new char[size + 1]);
    memcpy(text.get(), data, size);
    text[size] = '\0';
    const size_t length = strlen(text.get());
    std::unique_ptr<char[]> decoded(DecodeString(text.get()));
    if (strlen(decoded.get()) > length) abort();
    std::unique_ptr<char[]> encoded(EncodeString(text.get()));
    std::unique_ptr<char[]> again(DecodeString(encoded.get()));
    if (strcmp(again.get(), text.get()) != 0) abort();
    return 0;
}
