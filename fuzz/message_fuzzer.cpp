// Feeds arbitrary bytes to BMessage::Unflatten. Accepted bytes must flatten back to themselves
// (the format has one spelling per message) and read back to the same message; rejected bytes
// must leave the message empty. The first run also writes a seed of every kind of field into
// the corpus directory, when one is given.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BMessage.h"
#include "FuzzSeed.h"

namespace {

std::string SampleMessage() {
    BMessage inner(FourCC("smod"));
    inner.AddInt16("mood_count", 2);
    inner.AddInt16("high_mood_id", 7);
    inner.AddString("mood_1_name", "calm");
    BMessage message(FourCC("bx03"));
    message.AddString("username", "abc");
    message.AddString("username", "");
    message.AddBool("save_password", false);
    message.AddInt8("int8", -1);
    message.AddUInt8("uint8", 1);
    message.AddUInt16("uint16", 2);
    message.AddInt32("int32", 3);
    message.AddUInt32("uint32", 4);
    message.AddInt64("int64", 5);
    message.AddUInt64("uint64", 6);
    message.AddFloat("float", 7.5f);
    message.AddDouble("double", 8.5);
    message.AddPoint("login_window_origin", BPoint(200, 200));
    message.AddRect("frame", BRect(0, 0, 196, 329));
    message.AddPointer("pointer", nullptr);
    message.AddMessage("saved_moods", &inner);
    message.AddMessage("saved_moods", &inner);
    message.AddData("raw", FourCC("PNG "), "\x89PNG", 4);
    message.AddSpecifier("track", int32(0));
    std::string flat;
    message.Flatten(&flat);
    return flat;
}

void Fail(const char* what) {
    std::fprintf(stderr, "message_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeed(*argc, *argv, "seed-sample-message", SampleMessage());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    BMessage message;
    message.AddInt32("before", 1);
    if (message.Unflatten(bytes, ssize_t(size)) != B_OK) {
        if (!message.IsEmpty()) Fail("rejected bytes left fields behind");
        return 0;
    }
    std::string flat;
    if (message.Flatten(&flat) != B_OK || ssize_t(flat.size()) != message.FlattenedSize())
        Fail("flatten failed or disagrees with FlattenedSize");
    if (flat.size() != size || std::memcmp(flat.data(), bytes, size) != 0)
        Fail("accepted bytes do not flatten back to themselves");

    BMessage again;
    if (again.Unflatten(flat.data(), ssize_t(flat.size())) != B_OK)
        Fail("flattened bytes rejected");
    if (again.what != message.what ||
        again.CountNames(B_ANY_TYPE) != message.CountNames(B_ANY_TYPE))
        Fail("read back differs");
    // Walk every field and nested message the way the settings store does.
    for (int32 i = 0; i < message.CountNames(B_ANY_TYPE); i++) {
        char* name;
        type_code type;
        int32 count;
        if (message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) != B_OK) Fail("GetInfo failed");
        for (int32 j = 0; j < count; j++) {
            const void* value;
            ssize_t valueSize;
            if (message.FindData(name, type, j, &value, &valueSize) != B_OK)
                Fail("FindData failed");
            if (type == B_MESSAGE_TYPE) {
                BMessage nested;
                if (message.FindMessage(name, j, &nested) != B_OK) Fail("FindMessage failed");
            }
        }
    }
    // The current specifier's property text points into the message and matches its copy.
    int32 index;
    const char* property;
    const char* copied;
    BMessage specifier;
    if (message.GetCurrentSpecifier(&index, &specifier, nullptr, &property) == B_OK &&
        (specifier.FindString("property", &copied) != B_OK || std::strcmp(property, copied) != 0))
        Fail("specifier property differs from its copy");
    return 0;
}
