// Images compiled into the program, decoded into bitmaps. The program registers each image's
// bytes under a type code and an id at start-up (AddResource); GetBitmap decodes one (PNG, or
// any format Qt reads) into a new B_RGBA32 bitmap. Any thread may call either.
#pragma once

#include <cstddef>

#include "SupportDefs.h"

class BBitmap;

class BTranslationUtils {
public:
    // Copies the bytes; a later call for the same type and id replaces them. B_BAD_VALUE for
    // no data.
    static status_t AddResource(type_code type, int32 id, const void* data, size_t size);
    // A new bitmap the caller deletes, or null when no such resource is registered or its bytes
    // are not an image.
    static BBitmap* GetBitmap(type_code type, int32 id);
    // Decodes image bytes held anywhere; null when they are not an image.
    static BBitmap* DecodeBitmap(const void* data, size_t size);
};
