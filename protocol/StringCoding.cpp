/*
 * Turns text into its percent-escaped form and back. Each direction walks the input twice: the
 * first pass counts the bytes of the result, the second fills an array of exactly that size plus
 * the zero byte. Both passes must therefore judge a byte by the same test, or the second would
 * write past the array.
 */
#include "StringCoding.h"

#include <cstring>

#include "SupportDefs.h"

namespace {

bool IsLetterOrDigit(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9');
}

// The value of a hexadecimal digit, or -1.
int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    return -1;
}

// True when text[0] is "%" and the two bytes after it are hexadecimal digits. The zero byte is no
// digit, so the second test never looks past the end.
bool IsEscape(const char* text) {
    return text[0] == '%' && HexValue(text[1]) >= 0 && HexValue(text[2]) >= 0;
}

}  // namespace

char* CopyText(const char* data, size_t size) {
    char* text = new char[size + 1];
    // With size 0 the data may be null, which memcpy must not be given.
    if (size > 0) memcpy(text, data, size);
    text[size] = '\0';
    return text;
}

char* EncodeString(const char* text) {
    if (text == nullptr) return nullptr;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    size_t length = 0;
    // "a b" needs 1 + 3 + 1 = 5 bytes, for "a%20b".
    for (const char* p = text; *p != '\0'; p++) length += IsLetterOrDigit(uchar(*p)) ? 1 : 3;
    char* result = new char[length + 1];
    char* out = result;
    for (const char* p = text; *p != '\0'; p++) {
        unsigned char byte = uchar(*p);
        if (IsLetterOrDigit(byte)) {
            *out++ = char(byte);
        } else {
            *out++ = '%';
            *out++ = kDigits[byte >> 4];
            *out++ = kDigits[byte & 0x0F];
        }
    }
    *out = '\0';
    return result;
}

char* DecodeString(const char* text) {
    if (text == nullptr) return nullptr;
    size_t length = 0;
    // p moves over the input while length counts output bytes: "%41+" moves it by 3 and then 1 and
    // gives length 2, for "A ".
    for (const char* p = text; *p != '\0'; length++) p += IsEscape(p) ? 3 : 1;
    char* result = new char[length + 1];
    char* out = result;
    for (const char* p = text; *p != '\0';) {
        // "%2B" gives 2 * 16 + 11 = 43, a plus sign that stays one, since only an unescaped "+"
        // becomes a space.
        if (IsEscape(p)) {
            *out++ = char(HexValue(p[1]) * 16 + HexValue(p[2]));
            p += 3;
        } else {
            *out++ = *p == '+' ? ' ' : *p;
            p++;
        }
    }
    *out = '\0';
    return result;
}
