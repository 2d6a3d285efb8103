// Reading and writing single settings in the store, the way every key of it is kept: a value
// replaces the one there or is added when the key is missing, and a missing key read is added
// with its default. Callers hold whatever lock guards the store.
#pragma once

#include <string>

#include "BMessage.h"

inline void ReplaceOrAddString(BMessage* store, const char* key, const char* value) {
    if (store->ReplaceString(key, value) == B_NAME_NOT_FOUND) store->AddString(key, value);
}

inline void ReplaceOrAddBool(BMessage* store, const char* key, bool value) {
    if (store->ReplaceBool(key, value) == B_NAME_NOT_FOUND) store->AddBool(key, value);
}

inline void ReplaceOrAddInt16(BMessage* store, const char* key, int16 value) {
    if (store->ReplaceInt16(key, value) == B_NAME_NOT_FOUND) store->AddInt16(key, value);
}

inline void ReplaceOrAddPoint(BMessage* store, const char* key, BPoint value) {
    if (store->ReplacePoint(key, value) == B_NAME_NOT_FOUND) store->AddPoint(key, value);
}

// Reads a string setting, adding the default when it is missing.
inline std::string FindOrAddString(BMessage* store, const char* key, const char* fallback) {
    const char* value = nullptr;
    if (store->FindString(key, &value) == B_NAME_NOT_FOUND) {
        store->AddString(key, fallback);
        return fallback;
    }
    return value != nullptr ? value : "";
}

// Reads a bool setting, adding the default when it is missing.
inline bool FindOrAddBool(BMessage* store, const char* key, bool fallback) {
    bool value = fallback;
    if (store->FindBool(key, &value) == B_NAME_NOT_FOUND) {
        store->AddBool(key, fallback);
        return fallback;
    }
    return value;
}
