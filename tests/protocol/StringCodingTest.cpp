/*
 * Checks percent encoding and decoding of C strings against tables of input and expected text.
 * Both functions return a new array that the caller owns, so the helpers wrap it and hand back a
 * std::string. Malformed escapes, a round trip and null input are covered too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StringCoding.h"

namespace {

// The temporary owner lives until the text has been copied. Null input is tested without these
// helpers, since a std::string cannot be built from a null pointer.
std::string Encoded(const char* text) { return std::unique_ptr<char[]>(EncodeString(text)).get(); }
std::string Decoded(const char* text) { return std::unique_ptr<char[]>(DecodeString(text)).get(); }

struct Case {
    const char* input;
    const char* expected;
};

TEST(StringCoding, EncodesEveryByteButLettersAndDigits) {
    // A space becomes %20, not a plus, and the hex digits are upper case: byte 7E gives %7E.
    const Case cases[] = {
        {"a b&c", "a%20b%26c"},
        {"BeOS-Quillbeam/1.61", "BeOS%2DQuillbeam%2F1%2E61"},
        {"", ""},
        {"&=%+ ", "%26%3D%25%2B%20"},
        {"-._*~", "%2D%2E%5F%2A%7E"},
        {"\xC3\xA9", "%C3%A9"},
        {"\x01\x7F\xFF", "%01%7F%FF"},
        {"AZaz09", "AZaz09"},
    };
    for (const Case& c : cases) EXPECT_EQ(Encoded(c.input), c.expected) << c.input;
}

TEST(StringCoding, DecodesEscapesAndPlusInEitherCase) {
    const Case cases[] = {
        {"a%20b%26c", "a b&c"}, {"a+b%2fc", "a b/c"},   {"%2b%2B", "++"},
        {"a b", "a b"},         {"%C3%a9", "\xC3\xA9"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Decoded(c.input), c.expected) << c.input;
}

TEST(StringCoding, MalformedEscapeIsCopiedAndNeverReadsPastTheEnd) {
    // Each input is copied into a buffer of exactly its size, so ASan sees any read beyond it.
    const Case cases[] = {
        {"%", "%"},       {"a%", "a%"},     {"%4", "%4"},   {"%4g", "%4g"},
        {"%g41", "%g41"}, {"100%", "100%"}, {"%%41", "%A"}, {"%+41", "% 41"},
    };
    // In "%%41" the first percent sign is copied alone and reading goes on at the next byte, so
    // %41 still becomes A.
    for (const Case& c : cases) {
        std::string input = c.input;
        std::unique_ptr<char[]> exact(new char[input.size() + 1]);
        memcpy(exact.get(), input.c_str(), input.size() + 1);
        EXPECT_EQ(Decoded(exact.get()), c.expected) << c.input;
    }
}

TEST(StringCoding, DecodingUndoesEncodingForEveryByte) {
    std::string all;
    // Starts at 1 because a zero byte would end the C string.
    for (int byte = 1; byte < 256; byte++) all += char(byte);
    std::unique_ptr<char[]> encoded(EncodeString(all.c_str()));
    EXPECT_EQ(Decoded(encoded.get()), all);
}

TEST(StringCoding, NoneGivesNone) {
    EXPECT_EQ(EncodeString(nullptr), nullptr);
    EXPECT_EQ(DecodeString(nullptr), nullptr);
}

}  // namespace
