#include "BNetStream.h"

#include <string.h>

BNetStream::~BNetStream() = default;

const char* BNetStream::ErrorStr() const {
    const int error = Error();
    if (error == 0) return "";
    // Unlike strerror, safe on any thread.
    const char* words = strerrordesc_np(error);
    return words != nullptr ? words : "Unknown error";
}
