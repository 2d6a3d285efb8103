// The text encoder and decoder of request and reply values, and the one way this layer hands out
// a new text. Texts are zero-terminated bytes; none (null) stays none. Stateless: any thread may
// call these at the same time.
#pragma once

#include <cstddef>

// A new text (released with delete[]) holding size bytes of data and a zero byte.
char* CopyText(const char* data, size_t size);

// A new copy in which every byte other than an ASCII letter or digit is written as "%" and two
// upper-case hexadecimal digits; nothing becomes "+". None for none.
char* EncodeString(const char* text);

// A new copy in which "%" and two hexadecimal digits (either case) become that byte and "+"
// becomes a space. A "%" that two hexadecimal digits do not follow, also one within two bytes of
// the end, is copied as it is and the bytes after it are read normally; nothing past the
// terminating zero byte is ever read. None for none.
char* DecodeString(const char* text);
