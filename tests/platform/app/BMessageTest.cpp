/*
 * Checks BMessage as a container of named, typed, repeatable values, as a flattened byte string,
 * and as a carrier of specifiers and replies. The helpers at the top read raw value bytes and
 * compare whole messages, and EveryType supplies one rich message that the copy, round-trip and
 * truncation tests share. Further down, Header, FieldBytes and Nested build flattened bytes
 * without using BMessage, so malformed input can be made and the parser is tested apart from the
 * writer. Most failure cases also check that the message is left in a defined state: unchanged
 * after a refused edit, empty after a failed Unflatten.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BMessage.h"

namespace {

using Bytes = std::vector<uint8>;

// Copies the value out of the message, so the result stays usable when the message changes. If the
// lookup fails and leaves the outputs alone, the null pointer and zero size give an empty vector,
// and the test carries on with the failure recorded.
Bytes ValueBytes(const BMessage& message, const char* name, type_code type, int32 index = 0) {
    const void* data = nullptr;
    ssize_t size = 0;
    EXPECT_EQ(message.FindData(name, type, index, &data, &size), B_OK) << name;
    const uint8* bytes = static_cast<const uint8*>(data);
    return Bytes(bytes, bytes + size);
}

std::string Flat(const BMessage& message) {
    std::string flat;
    EXPECT_EQ(message.Flatten(&flat), B_OK);
    return flat;
}

// Same what-code, and the same fields in the same order with the same values. Nested messages
// compare by their flattened bytes, which are canonical.
void ExpectSameMessage(const BMessage& expected, const BMessage& actual) {
    EXPECT_EQ(expected.what, actual.what);
    // The loop below uses one index for both messages, so it may only start when both have the
    // same number of fields. A failed ASSERT returns from this helper, not from the calling test.
    ASSERT_EQ(expected.CountNames(B_ANY_TYPE), actual.CountNames(B_ANY_TYPE));
    for (int32 i = 0; i < expected.CountNames(B_ANY_TYPE); i++) {
        char* expectedName;
        char* actualName;
        type_code expectedType, actualType;
        int32 expectedCount, actualCount;
        // Asking for any type walks the fields in insertion order, so the same fields added in a
        // different order count as a difference.
        ASSERT_EQ(expected.GetInfo(B_ANY_TYPE, i, &expectedName, &expectedType, &expectedCount),
                  B_OK);
        ASSERT_EQ(actual.GetInfo(B_ANY_TYPE, i, &actualName, &actualType, &actualCount), B_OK);
        EXPECT_STREQ(expectedName, actualName);
        EXPECT_EQ(expectedType, actualType) << expectedName;
        // Stops here on a mismatch, since the inner loop would otherwise ask actual for values it
        // does not have.
        ASSERT_EQ(expectedCount, actualCount) << expectedName;
        for (int32 j = 0; j < expectedCount; j++) {
            EXPECT_EQ(ValueBytes(expected, expectedName, expectedType, j),
                      ValueBytes(actual, actualName, actualType, j))
                << expectedName << "[" << j << "]";
        }
    }
}

// A message holding every kind of value, repeated values and two levels of nesting.
BMessage EveryType() {
    BMessage inner(FourCC("innr"));
    inner.AddInt16("mood_count", 0);
    inner.AddInt16("high_mood_id", 7);
    BMessage middle(FourCC("smod"));
    middle.AddString("label", "middle");
    // Added twice so that nesting and repetition are tested together; the round-trip test later
    // reads the copy at index 1.
    middle.AddMessage("inner", &inner);
    middle.AddMessage("inner", &inner);

    BMessage message(FourCC("bx03"));
    message.AddString("username", "abc");
    message.AddString("username", "");
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the f
    // would join \xa9. The bytes are 64 c3 a9 66, with a two-byte UTF-8 character in the middle.
    message.AddString("username", std::string("d\xc3\xa9"
                                              "f"));
    message.AddBool("save_password", false);
    message.AddBool("save_password", true);
    message.AddInt8("int8", -8);
    // 200, like 60000 and 4000000000 below, is too large for the signed type of the same width, so
    // a mix-up of signed and unsigned would change the value.
    message.AddUInt8("uint8", 200);
    message.AddInt16("int16", -1600);
    message.AddUInt16("uint16", 60000);
    message.AddInt32("int32", -320000);
    message.AddInt32("int32", INT32_MAX);
    message.AddUInt32("uint32", 4000000000u);
    message.AddInt64("int64", INT64_MIN);
    message.AddUInt64("uint64", UINT64_MAX);
    message.AddFloat("float", 1.5f);
    message.AddDouble("double", -2.25);
    message.AddPoint("login_window_origin", BPoint(200, 200));
    message.AddRect("frame", BRect(1, 2, 196, 329));
    // Only the address is stored, as a plain value. It may no longer point to anything once this
    // function returns, so tests may compare it but must not follow it.
    message.AddPointer("pointer", &message);
    message.AddMessage("saved_moods", &middle);
    // Starts with a zero byte and ends with 0xff, so code that stops at a NUL or mishandles high
    // bytes would lose data.
    const char raw[] = {0, 1, 2, '\xff'};
    message.AddData("raw", FourCC("PNG "), raw, sizeof(raw));
    // A null pointer is accepted here because the size is zero and raw data has no minimum length;
    // a string of zero bytes is refused, since it lacks its NUL.
    message.AddData("empty_raw", B_RAW_TYPE, nullptr, 0);
    return message;
}

TEST(BMessageFields, RepeatedValuesKeepTheirOrder) {
    BMessage message;
    // Adding under an existing name with the same type appends a value to that field, giving
    // indices 0, 1 and 2 for 10, 20 and 30.
    for (int32 value : {10, 20, 30}) ASSERT_EQ(message.AddInt32("n", value), B_OK);
    type_code type;
    int32 count;
    ASSERT_EQ(message.GetInfo("n", &type, &count), B_OK);
    EXPECT_EQ(type, B_INT32_TYPE);
    EXPECT_EQ(count, 3);
    for (int32 i = 0; i < 3; i++) {
        int32 value;
        ASSERT_EQ(message.FindInt32("n", i, &value), B_OK);
        EXPECT_EQ(value, 10 * (i + 1));
    }
}

TEST(BMessageFields, FindReportsMissingNameWrongTypeAndBadIndex) {
    // Callers add defaults on exactly this code.
    static_assert(uint32(B_NAME_NOT_FOUND) == 0x80000007u);
    // Each field gets exactly one value, so index 1 is already past the end in the cases below.
    BMessage message;
    message.AddInt16("mood_count", 3);
    message.AddString("username", "abc");
    int16 value;
    int32 wide;
    bool flag;
    const char* text;
    BMessage nested;
    // The calls run in order while the array is being initialised, all on the same message. The
    // loop afterwards only compares the stored results. A stored int16 is not widened for
    // FindInt32, and a name keeps the type of its first value.
    struct Case {
        const char* what;
        status_t result;
        status_t expected;
    } cases[] = {
        {"missing int16", message.FindInt16("high_mood_id", &value), B_NAME_NOT_FOUND},
        {"missing string", message.FindString("password", &text), B_NAME_NOT_FOUND},
        {"missing message", message.FindMessage("saved_moods", &nested), B_NAME_NOT_FOUND},
        {"int16 read as int32", message.FindInt32("mood_count", &wide), B_BAD_TYPE},
        {"string read as bool", message.FindBool("username", &flag), B_BAD_TYPE},
        {"string read as message", message.FindMessage("username", &nested), B_BAD_TYPE},
        {"index past the end", message.FindInt16("mood_count", 1, &value), B_BAD_INDEX},
        {"negative index", message.FindString("username", -1, &text), B_BAD_INDEX},
        {"null name", message.FindInt16(nullptr, &value), B_BAD_VALUE},
        {"replace missing", message.ReplaceInt16("high_mood_id", 1), B_NAME_NOT_FOUND},
        {"replace wrong type", message.ReplaceString("mood_count", "x"), B_BAD_TYPE},
        {"replace past the end", message.ReplaceInt16("mood_count", 1, 1), B_BAD_INDEX},
        {"remove missing", message.RemoveName("nothing"), B_NAME_NOT_FOUND},
        {"add another type", message.AddInt32("mood_count", 1), B_BAD_TYPE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    // The refused replace at index 1 must not have appended a value.
    EXPECT_FALSE(message.HasData("mood_count", B_INT16_TYPE, 1));
    EXPECT_TRUE(message.HasData("mood_count", B_ANY_TYPE));
    // The refused adds and replaces must not have created a field either, so only the two original
    // names remain.
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 2);
}

TEST(BMessageFields, ReplaceAndRemoveKeepTheOtherFieldsFindable) {
    BMessage message;
    message.AddString("a", "one");
    message.AddInt32("b", 1);
    message.AddInt32("b", 2);
    message.AddInt32("b", 3);
    message.AddBool("c", true);
    message.AddString("d", "four");

    // The field b goes from 1, 2, 3 to 1, 22, 3 here, and to 22, 3 when the next line removes
    // index 0. Later values move down by one, so an index is only good until the next removal.
    ASSERT_EQ(message.ReplaceInt32("b", 1, 22), B_OK);
    ASSERT_EQ(message.RemoveData("b", 0), B_OK);
    int32 value;
    ASSERT_EQ(message.FindInt32("b", 0, &value), B_OK);
    EXPECT_EQ(value, 22);
    ASSERT_EQ(message.FindInt32("b", 1, &value), B_OK);
    EXPECT_EQ(value, 3);
    // Two values are left, so index 2 is just past the end, although it was valid before the
    // removal.
    EXPECT_EQ(message.RemoveData("b", 2), B_BAD_INDEX);

    ASSERT_EQ(message.RemoveName("a"), B_OK);
    // Fields behind a removed one move up and must still be found by name.
    const char* text;
    ASSERT_EQ(message.FindString("d", &text), B_OK);
    EXPECT_STREQ(text, "four");
    bool flag;
    ASSERT_EQ(message.FindBool("c", &flag), B_OK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(message.FindString("a", &text), B_NAME_NOT_FOUND);

    // Removing the last value removes the field, and the name may then take another type.
    ASSERT_EQ(message.RemoveData("c"), B_OK);
    EXPECT_EQ(message.GetInfo("c", nullptr), B_NAME_NOT_FOUND);
    // The name comes back as a new field at the end, not in its old place, which is why the order
    // checked below is b, d, c.
    EXPECT_EQ(message.AddString("c", "again"), B_OK);

    char* name;
    std::vector<std::string> order;
    // There is no need to know the count: GetInfo stops returning B_OK at the first index past the
    // last field.
    for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, nullptr) == B_OK; i++)
        order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "c"}));

    message.MakeEmpty();
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(message.FindString("d", &text), B_NAME_NOT_FOUND);
}

TEST(BMessageFields, GetInfoByTypeWalksOnlyThatTypeInInsertionOrder) {
    BMessage message;
    message.AddInt32("a", 1);
    message.AddString("b", "x");
    message.AddInt32("c", 2);
    message.AddInt32("c", 3);
    message.AddString("d", "y");

    char* name;
    type_code type;
    int32 count;
    // The index counts only fields of the requested type: string index 1 is d, although d is the
    // fourth field of the message.
    ASSERT_EQ(message.GetInfo(B_STRING_TYPE, 0, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "b");
    ASSERT_EQ(message.GetInfo(B_STRING_TYPE, 1, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "d");
    EXPECT_EQ(type, B_STRING_TYPE);
    EXPECT_EQ(message.GetInfo(B_STRING_TYPE, 2, &name, &type), B_BAD_INDEX);
    // The two int32 values under c form one field, so c is index 1 among the int32 fields and
    // reports a count of 2.
    ASSERT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "c");
    EXPECT_EQ(count, 2);
    ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 3, &name, &type), B_OK);
    EXPECT_STREQ(name, "d");
    EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 5, &name, &type), B_BAD_INDEX);
    // A type that no field has gives B_BAD_TYPE even at index 0, while a type that is present but
    // has run out of fields gives B_BAD_INDEX.
    EXPECT_EQ(message.GetInfo(B_RECT_TYPE, 0, &name, &type), B_BAD_TYPE);
    EXPECT_EQ(message.CountNames(B_INT32_TYPE), 2);
    EXPECT_EQ(message.CountNames(B_STRING_TYPE), 2);
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 4);
    EXPECT_EQ(message.CountNames(B_RECT_TYPE), 0);
}

TEST(BMessageFields, TypedValuesHoldTheirExactBytes) {
    BMessage message;
    message.AddString("username", "abc");
    message.AddBool("save_password", false);
    message.AddBool("remember", true);
    message.AddPoint("login_window_origin", BPoint(200, 200));
    message.AddInt16("high_mood_id", 7);
    message.AddRect("frame", BRect(0, 1, 2, 3));
    int anchor = 0;
    message.AddPointer("pointer", &anchor);

    // The terminating NUL is part of a string value, so three characters take four bytes.
    EXPECT_EQ(ValueBytes(message, "username", B_STRING_TYPE), (Bytes{0x61, 0x62, 0x63, 0x00}));
    EXPECT_EQ(ValueBytes(message, "save_password", B_BOOL_TYPE), (Bytes{0x00}));
    EXPECT_EQ(ValueBytes(message, "remember", B_BOOL_TYPE), (Bytes{0x01}));
    // As a 32-bit float, 200 is 0x43480000, stored low byte first as 00 00 48 43, once for each
    // coordinate.
    EXPECT_EQ(ValueBytes(message, "login_window_origin", B_POINT_TYPE),
              (Bytes{0x00, 0x00, 0x48, 0x43, 0x00, 0x00, 0x48, 0x43}));
    EXPECT_EQ(ValueBytes(message, "high_mood_id", B_INT16_TYPE), (Bytes{0x07, 0x00}));
    // Four floats in the order of the constructor arguments: 0 is all zero bytes, 1 is 0x3f800000,
    // 2 is 0x40000000 and 3 is 0x40400000, each low byte first.
    EXPECT_EQ(ValueBytes(message, "frame", B_RECT_TYPE),
              (Bytes{0, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}));
    // Pointer size and byte order depend on the platform, so the expected bytes are copied from a
    // real pointer instead of being written out.
    Bytes pointerBytes(sizeof(void*));
    int* pointer = &anchor;
    std::memcpy(pointerBytes.data(), &pointer, sizeof(pointer));
    EXPECT_EQ(ValueBytes(message, "pointer", B_POINTER_TYPE), pointerBytes);

    // Overriding raw bytes, as an attribute does, reads back through the typed call.
    const uint8 nine[] = {0x09, 0x00};
    // The size must match the type: these two bytes are 0x0009 with the low byte first, which
    // FindInt16 then returns as 9.
    ASSERT_EQ(message.ReplaceData("high_mood_id", B_INT16_TYPE, nine, sizeof(nine)), B_OK);
    int16 id;
    ASSERT_EQ(message.FindInt16("high_mood_id", &id), B_OK);
    EXPECT_EQ(id, 9);
    void* found;
    ASSERT_EQ(message.FindPointer("pointer", &found), B_OK);
    EXPECT_EQ(found, &anchor);
}

TEST(BMessageFields, RawBytesOfTheWrongShapeForATypeAreRefused) {
    BMessage message;
    message.AddPoint("origin", BPoint(1, 2));
    message.AddString("name", "abc");
    message.AddInt16("count", 1);
    // Three bytes without a NUL fit none of the checked types: an int16 needs two, an int32 four,
    // a point eight, and a string has to end in zero.
    const char bytes[] = {1, 2, 3};
    // Otherwise FindPoint, FindString or FindMessage would read past the value.
    struct Case {
        const char* what;
        status_t result;
    } cases[] = {
        {"short point", message.ReplaceData("origin", B_POINT_TYPE, bytes, 3)},
        {"long int16", message.ReplaceData("count", B_INT16_TYPE, bytes, 3)},
        {"string without NUL", message.ReplaceData("name", B_STRING_TYPE, bytes, 3)},
        {"empty string", message.AddData("other", B_STRING_TYPE, bytes, 0)},
        {"int32 of 3 bytes", message.AddData("other", B_INT32_TYPE, bytes, 3)},
        {"message of garbage", message.AddData("other", B_MESSAGE_TYPE, bytes, 3)},
        {"any type", message.AddData("other", B_ANY_TYPE, bytes, 3)},
        {"negative size", message.AddData("other", B_RAW_TYPE, bytes, -1)},
        {"null name", message.AddData(nullptr, B_RAW_TYPE, bytes, 3)},
        {"null string", message.AddString("other", (const char*)nullptr)},
        {"null message", message.AddMessage("other", nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, B_BAD_VALUE) << c.what;
    // A refused add must not leave an empty field behind, which would also tie the name to a type.
    EXPECT_FALSE(message.HasData("other", B_ANY_TYPE));
    BPoint origin;
    ASSERT_EQ(message.FindPoint("origin", &origin), B_OK);
    // The refused replacement left the old point whole, with none of the three bytes written over
    // it.
    EXPECT_EQ(origin, BPoint(1, 2));
    // The same three bytes are fine under a type code that has no fixed shape, and the name is
    // still free because the earlier adds failed.
    EXPECT_EQ(message.AddData("other", FourCC("ODD "), bytes, 3), B_OK);
}

TEST(BMessageFields, NestedMessagesAreFoundAndReplacedByIndex) {
    BMessage first(FourCC("smod"));
    first.AddInt16("mood_count", 0);
    BMessage second(FourCC("smod"));
    second.AddInt16("mood_count", 2);
    BMessage message;
    message.AddMessage("moods", &first);
    message.AddMessage("moods", &second);
    EXPECT_TRUE(message.HasMessage("moods", 1));
    EXPECT_FALSE(message.HasMessage("moods", 2));
    // A nested message is stored as its own flattened form, so its raw value has to equal what
    // Flatten gives for the same message.
    EXPECT_EQ(ValueBytes(message, "moods", B_MESSAGE_TYPE, 1), [&] {
        std::string flat = Flat(second);
        return Bytes(flat.begin(), flat.end());
    }());

    BMessage found;
    ASSERT_EQ(message.FindMessage("moods", 1, &found), B_OK);
    EXPECT_EQ(found.what, FourCC("smod"));
    found.ReplaceInt16("mood_count", 5);
    // Puts the edited message back at index 1. The checks below read both indices, because a
    // replacement at the wrong place would change the 0 stored at index 0.
    ASSERT_EQ(message.ReplaceMessage("moods", 1, &found), B_OK);

    int16 count;
    ASSERT_EQ(message.FindMessage("moods", 1, &found), B_OK);
    ASSERT_EQ(found.FindInt16("mood_count", &count), B_OK);
    EXPECT_EQ(count, 5);
    ASSERT_EQ(message.FindMessage("moods", 0, &found), B_OK);
    ASSERT_EQ(found.FindInt16("mood_count", &count), B_OK);
    EXPECT_EQ(count, 0);
}

TEST(BMessageFields, CopiesAreIndependent) {
    BMessage original = EveryType();
    BMessage copy(original);
    ExpectSameMessage(original, copy);
    // Replaces the value at index 0 in the copy and drops a whole field, so sharing of either
    // values or the field list would show in the original.
    copy.ReplaceString("username", "changed");
    copy.RemoveName("int8");
    const char* text;
    ASSERT_EQ(original.FindString("username", &text), B_OK);
    EXPECT_STREQ(text, "abc");
    EXPECT_TRUE(original.HasData("int8", B_INT8_TYPE));
    BMessage assigned;
    // Assignment has to discard what the target held; a leftover field would make the name counts
    // differ.
    assigned.AddInt32("stale", 1);
    assigned = original;
    ExpectSameMessage(original, assigned);
}

TEST(BMessageFlatten, RoundTripRestoresEveryTypeNestedAndRepeated) {
    BMessage original = EveryType();
    std::string flat = Flat(original);
    EXPECT_EQ(ssize_t(flat.size()), original.FlattenedSize());

    // Starts with another what-code and an extra field to show that Unflatten replaces the old
    // contents and does not merge into them.
    BMessage restored(FourCC("old "));
    restored.AddInt32("stale", 1);
    ASSERT_EQ(restored.Unflatten(flat.data(), ssize_t(flat.size())), B_OK);
    ExpectSameMessage(original, restored);
    // Flattening the restored message must give the same bytes again. ExpectSameMessage relies on
    // this when it compares nested messages by their bytes.
    EXPECT_EQ(Flat(restored), flat);

    BMessage middle, inner;
    ASSERT_EQ(restored.FindMessage("saved_moods", &middle), B_OK);
    EXPECT_EQ(middle.what, FourCC("smod"));
    ASSERT_EQ(middle.FindMessage("inner", 1, &inner), B_OK);
    int16 id;
    ASSERT_EQ(inner.FindInt16("high_mood_id", &id), B_OK);
    EXPECT_EQ(id, 7);

    std::string buffer(flat.size(), '\0');
    // One byte too few is refused, while a buffer of exactly FlattenedSize bytes is enough; no
    // spare room is needed.
    EXPECT_EQ(original.Flatten(buffer.data(), ssize_t(buffer.size()) - 1), B_BAD_VALUE);
    ASSERT_EQ(original.Flatten(buffer.data(), ssize_t(buffer.size())), B_OK);
    EXPECT_EQ(buffer, flat);
}

TEST(BMessageFlatten, EmptyMessageRoundTrips) {
    BMessage original(FourCC("bx00"));
    // With no fields only the header is written, so this checks that a field count of zero is
    // valid input and that the what-code survives by itself.
    std::string flat = Flat(original);
    BMessage restored;
    ASSERT_EQ(restored.Unflatten(flat.data(), ssize_t(flat.size())), B_OK);
    EXPECT_EQ(restored.what, FourCC("bx00"));
    EXPECT_TRUE(restored.IsEmpty());
}

// Little-endian helpers for building flattened bytes by hand, as the format describes them.
void PutUInt32(std::string* out, uint32 value) {
    // Shifts by 0, 8, 16 and 24 send the low byte out first whatever the byte order of the
    // machine: 2 becomes 02 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) out->push_back(char(uint8(value >> shift)));
}

// Builds the 12 bytes that open every flattened message: the four-byte magic, the what-code and
// the number of fields. The count is whatever the caller says and is not checked against the
// fields appended later.
std::string Header(uint32 what, uint32 fieldCount) {
    std::string out = "QBMF";
    PutUInt32(&out, what);
    PutUInt32(&out, fieldCount);
    return out;
}

// Builds one field: type, name length, name, value count, then a length and the bytes for each
// value. The name has no NUL, and a string value must bring its own. Nothing is checked, which
// lets the tests describe fields that BMessage would refuse to create.
std::string FieldBytes(type_code type, const std::string& name,
                       const std::vector<std::string>& values) {
    std::string out;
    PutUInt32(&out, type);
    PutUInt32(&out, uint32(name.size()));
    out += name;
    PutUInt32(&out, uint32(values.size()));
    for (const std::string& value : values) {
        PutUInt32(&out, uint32(value.size()));
        out += value;
    }
    return out;
}

// Wraps an empty leaf message in the given number of outer messages, working from the inside out.
// Nested(0) is the bare leaf, and Nested(2) is a node holding a node holding the leaf.
std::string Nested(int levels) {
    std::string flat = Header(FourCC("leaf"), 0);
    for (int i = 0; i < levels; i++)
        flat = Header(FourCC("node"), 1) + FieldBytes(B_MESSAGE_TYPE, "m", {flat});
    return flat;
}

TEST(BMessageFlatten, BytesFollowTheDocumentedLayout) {
    BMessage message(FourCC("bx03"));
    message.AddInt16("id", 7);
    message.AddInt16("id", 9);
    message.AddString("u", "ab");
    // Type and what-codes are numbers written low byte first, so their letters appear reversed:
    // bx03 is stored as 33 30 78 62. The name u has length 1, while the value ab has length 3
    // because it includes its NUL.
    const uint8 expected[] = {
        0x51, 0x42, 0x4d, 0x46, 0x33, 0x30, 0x78, 0x62, 0x02, 0x00, 0x00, 0x00,  // header
        0x54, 0x52, 0x48, 0x53, 0x02, 0x00, 0x00, 0x00, 0x69, 0x64,              // SHRT "id"
        0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00,              // 2 values
        0x02, 0x00, 0x00, 0x00, 0x09, 0x00,                                      //
        0x52, 0x54, 0x53, 0x43, 0x01, 0x00, 0x00, 0x00, 0x75,                    // CSTR "u"
        0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00,        // 1 value
    };
    EXPECT_EQ(Flat(message),
              std::string(reinterpret_cast<const char*>(expected), sizeof(expected)));
}

TEST(BMessageFlatten, TruncationAtEveryOffsetIsRejected) {
    std::string flat = Flat(EveryType());
    // Covers each shorter prefix, from no bytes at all to one byte short, so the cut falls inside
    // every length, name, value and nested message.
    for (size_t size = 0; size < flat.size(); size++) {
        BMessage message;
        // Gives the failed call something to clear: afterwards the message must hold neither this
        // field nor any that were parsed before the data ran out.
        message.AddInt32("before", 1);
        ASSERT_EQ(message.Unflatten(flat.data(), ssize_t(size)), B_BAD_DATA) << size;
        ASSERT_TRUE(message.IsEmpty()) << size;
    }
}

TEST(BMessageFlatten, HostileBytesAreRejected) {
    // The length is passed because the literal contains zero bytes; without it the string would
    // end after the first byte.
    const std::string int32Value("\x01\x00\x00\x00", 4);
    const std::string good = Header(1, 1) + FieldBytes(B_INT32_TYPE, "n", {int32Value});
    // Works on a copy and overwrites four bytes without changing the length, so each case differs
    // from good in a single number.
    auto withUInt32At = [&](size_t offset, uint32 value) {
        std::string bytes = good;
        std::string patch;
        PutUInt32(&patch, value);
        bytes.replace(offset, 4, patch);
        return bytes;
    };
    // Offsets in good: what 4, field count 8, type 12, name length 16, name 20, value count
    // 21, value length 25, value 29.
    struct Case {
        // Some lengths are chosen to catch arithmetic that wraps: name length 0xfffffff0 added to
        // offset 20 gives 4 in 32 bits, which would look as if it fits. Cases built with
        // FieldBytes have consistent lengths, so there only the content breaks a rule.
        const char* what;
        std::string bytes;
    } cases[] = {
        {"bad magic", "QBMX" + good.substr(4)},
        {"trailing byte", good + '\0'},
        {"huge field count", withUInt32At(8, 0xffffffff)},
        {"one field too many", withUInt32At(8, 2)},
        {"huge name length", withUInt32At(16, 0xfffffff0)},
        {"zero value count", withUInt32At(21, 0)},
        {"huge value count", withUInt32At(21, 0x7fffffff)},
        {"huge value length", withUInt32At(25, 0xffffffff)},
        {"int32 of 3 bytes",
         Header(1, 1) + FieldBytes(B_INT32_TYPE, "n", {std::string("\x01\x00\x00", 3)})},
        {"string without NUL", Header(1, 1) + FieldBytes(B_STRING_TYPE, "s", {"abc"})},
        {"NUL in a name",
         Header(1, 1) + FieldBytes(B_INT32_TYPE, std::string("a\0b", 3), {int32Value})},
        {"ANYT as a type", Header(1, 1) + FieldBytes(B_ANY_TYPE, "n", {int32Value})},
        {"same name twice", Header(1, 2) + FieldBytes(B_INT32_TYPE, "n", {int32Value}) +
                                FieldBytes(B_INT32_TYPE, "n", {int32Value})},
        {"corrupt nested message",
         Header(1, 1) + FieldBytes(B_MESSAGE_TYPE, "m", {good.substr(0, good.size() - 1)})},
        {"nested message with trailing byte",
         Header(1, 1) + FieldBytes(B_MESSAGE_TYPE, "m", {good + 'x'})},
        {"nesting too deep", Nested(BMessage::kMaxNesting + 1)},
    };
    // Shows first that the unaltered bytes are accepted, so a rejection below comes from the
    // alteration and not from a mistake in the helpers.
    BMessage check;
    ASSERT_EQ(check.Unflatten(good.data(), ssize_t(good.size())), B_OK);
    for (const Case& c : cases) {
        BMessage message;
        message.AddInt32("before", 1);
        EXPECT_EQ(message.Unflatten(c.bytes.data(), ssize_t(c.bytes.size())), B_BAD_DATA) << c.what;
        EXPECT_TRUE(message.IsEmpty()) << c.what;
    }
    BMessage message;
    // A null buffer is a wrong argument and not bad content, so it has an error code of its own.
    EXPECT_EQ(message.Unflatten(nullptr, 4), B_BAD_VALUE);
}

TEST(BMessageFlatten, NestingIsAcceptedUpToTheLimit) {
    std::string deepest = Nested(BMessage::kMaxNesting);
    BMessage message;
    ASSERT_EQ(message.Unflatten(deepest.data(), ssize_t(deepest.size())), B_OK);
    // Flattening must give back the hand-built bytes even at the greatest depth allowed.
    EXPECT_EQ(Flat(message), deepest);

    // Building one level more by hand is refused too, so Flatten never writes what Unflatten
    // would reject.
    BMessage outer(FourCC("node"));
    // message already holds kMaxNesting levels, so placing it inside outer would make one too
    // many.
    EXPECT_EQ(outer.AddMessage("m", &message), B_BAD_VALUE);
    EXPECT_TRUE(outer.IsEmpty());
}

TEST(BMessageSpecifiers, LastAddedIsResolvedFirst) {
    BMessage request(B_GET_PROPERTY);
    EXPECT_FALSE(request.HasSpecifiers());
    int32 index, what;
    const char* property;
    EXPECT_EQ(request.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
    // The three overloads give the three kinds of specifier: a property alone is direct, an int32
    // adds an index and a string adds a name. They are stored in the order added, at 0, 1 and 2.
    ASSERT_EQ(request.AddSpecifier("info"), B_OK);
    // A plain 0 could also convert to a null string pointer, so the cast makes the index form
    // explicit.
    ASSERT_EQ(request.AddSpecifier("track", int32(0)), B_OK);
    ASSERT_EQ(request.AddSpecifier("window", "Writer"), B_OK);
    ASSERT_TRUE(request.HasSpecifiers());

    // Travels flattened with the stack intact.
    std::string flat = Flat(request);
    BMessage received;
    ASSERT_EQ(received.Unflatten(flat.data(), ssize_t(flat.size())), B_OK);

    // The same steps run on the sender's message and the unflattened one, so both must hold the
    // same stack and pop independently.
    for (BMessage* message : {&request, &received}) {
        BMessage specifier;
        ASSERT_EQ(message->GetCurrentSpecifier(&index, &specifier, &what, &property), B_OK);
        EXPECT_EQ(index, 2);
        EXPECT_EQ(what, B_NAME_SPECIFIER);
        EXPECT_STREQ(property, "window");
        const char* name;
        ASSERT_EQ(specifier.FindString("name", &name), B_OK);
        EXPECT_STREQ(name, "Writer");

        // Popping makes the specifier added before this one current, so the index goes 2, 1, 0.
        ASSERT_EQ(message->PopSpecifier(), B_OK);
        ASSERT_EQ(message->GetCurrentSpecifier(&index, &specifier, &what, &property), B_OK);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(what, B_INDEX_SPECIFIER);
        EXPECT_STREQ(property, "track");
        int32 trackIndex;
        ASSERT_EQ(specifier.FindInt32("index", &trackIndex), B_OK);
        EXPECT_EQ(trackIndex, 0);

        ASSERT_EQ(message->PopSpecifier(), B_OK);
        // The property text lives in the message itself, not in a temporary.
        ASSERT_EQ(message->GetCurrentSpecifier(&index, nullptr, &what, &property), B_OK);
        EXPECT_EQ(what, B_DIRECT_SPECIFIER);
        EXPECT_STREQ(property, "info");

        ASSERT_EQ(message->PopSpecifier(), B_OK);
        EXPECT_FALSE(message->HasSpecifiers());
        EXPECT_EQ(message->GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
        // With the stack empty, popping and asking for the current specifier fail with different
        // codes, so callers cannot test for just one of them.
        EXPECT_EQ(message->PopSpecifier(), B_BAD_VALUE);
    }
}

// The message was made here and not delivered by a send, so no sender is waiting. Both forms of
// SendReply, by code and by message, must say so instead of dropping the reply silently.
TEST(BMessageReplies, ReplyWithoutAWaitingSenderIsRefused) {
    BMessage message(FourCC("bx03"));
    EXPECT_FALSE(message.IsSourceWaiting());
    EXPECT_EQ(message.SendReply(B_REPLY), B_BAD_REPLY);
    BMessage reply(B_REPLY);
    EXPECT_EQ(message.SendReply(&reply), B_BAD_REPLY);
}

}  // namespace
