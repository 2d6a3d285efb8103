// CRC-32 as zlib and PNG compute it (reflected, polynomial 0xEDB88320, initial and final value
// 0xFFFFFFFF): it catches every change of up to 32 consecutive bits, so every flipped byte, of a
// stored record. Any thread may call it.
#pragma once

#include <cstddef>

#include "SupportDefs.h"

uint32 crc32_of(const void* data, size_t size);
