/*
 * Keeps a message as an ordered list of named fields, where the values of a field share one type
 * and are held as raw bytes. The typed Add, Find and Replace calls convert to or from bytes and go
 * through AddData, FindData and ReplaceData. Values are checked on the way in by _CheckValue, so
 * readers copy them out without checking sizes again. fFields owns the fields in order and fIndex
 * maps a name to its position, so both must change together. Nested messages are stored flattened
 * and parsed again when fetched, and fCurrentSpecifier steps through the scripting specifiers from
 * last to first.
 */
#include "BMessage.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "BMessageReplySlot.h"

// Value bytes are kept and flattened in the machine's byte order; the format promises
// little-endian throughout.
static_assert(std::endian::native == std::endian::little);

// One name with one type and at least one value: AddData appends a value right after creating a
// field, RemoveData drops the field along with its last value, and _Parse refuses a count of zero.
struct BMessage::Field {
    std::string name;
    type_code type;
    // Each string is a plain byte buffer that may contain NULs, so use its size() and not strlen,
    // except for values of B_STRING_TYPE.
    std::vector<std::string> values;
};

namespace {

// An array of single characters has no terminating NUL, so copying from std::begin to std::end
// writes exactly four bytes.
constexpr char kMagic[4] = {'Q', 'B', 'M', 'F'};
// Magic, what-code and field count.
constexpr size_t kHeaderSize = 12;
// Type, name length, value count and the length of the one value every field has.
constexpr size_t kMinFieldSize = 16;
// fCurrentSpecifier is an index into the values of the field with this name, so code that removes
// values from it must adjust that index too.
constexpr const char* kSpecifiers = "specifiers";

// The exact size of each value of a typed kind, 0 where any size goes.
size_t FixedSize(type_code type) {
    switch (type) {
        case B_BOOL_TYPE:
        case B_INT8_TYPE:
        case B_UINT8_TYPE:
            return 1;
        case B_INT16_TYPE:
        case B_UINT16_TYPE:
            return 2;
        case B_INT32_TYPE:
        case B_UINT32_TYPE:
        case B_FLOAT_TYPE:
            return 4;
        case B_INT64_TYPE:
        case B_UINT64_TYPE:
        case B_DOUBLE_TYPE:
        // Two floats of four bytes each; a rect below has four of them, hence 16.
        case B_POINT_TYPE:
            return 8;
        case B_RECT_TYPE:
            return 16;
        // Depends on the build: a flattened pointer written where pointers take 8 bytes is refused
        // by _CheckValue where they take 4.
        case B_POINTER_TYPE:
            return sizeof(void*);
        // Strings, nested messages and type codes not listed here. _CheckValue tests the first two
        // by their content instead.
        default:
            return 0;
    }
}

// Reads the flattened form; every read is checked against the bytes left.
class Reader {
public:
    Reader(const char* data, size_t size) : fData(data), fLeft(size) {}

    size_t Left() const { return fLeft; }

    // Assembles the number lowest byte first: 10 02 00 00 in hex gives 0x210. Going through uint8
    // stops a signed char from spreading its sign bit over the higher bytes, and widening to
    // uint32 before the shift keeps the top byte out of an int's sign bit.
    bool ReadUInt32(uint32* value) {
        const char* bytes;
        if (!ReadBytes(4, &bytes)) return false;
        *value = uint32(uint8(bytes[0])) | uint32(uint8(bytes[1])) << 8 |
                 uint32(uint8(bytes[2])) << 16 | uint32(uint8(bytes[3])) << 24;
        return true;
    }

    // Hands out a pointer into the original buffer without copying, so the buffer must outlive
    // whatever keeps the pointer. On failure nothing is consumed and the output is left unset.
    bool ReadBytes(size_t count, const char** bytes) {
        // Comparing with the bytes left, rather than adding count to the pointer first, cannot
        // overflow however large a length the data claims.
        if (count > fLeft) return false;
        *bytes = fData;
        fData += count;
        fLeft -= count;
        return true;
    }

private:
    const char* fData;
    size_t fLeft;
};

// The counterpart of ReadUInt32: 0x210 goes out as 10 02 00 00. Returns the position after the
// four bytes, so that writes can be chained; the caller must have made room.
char* WriteUInt32(char* out, uint32 value) {
    for (int shift = 0; shift < 32; shift += 8) *out++ = char(uint8(value >> shift));
    return out;
}

char* WriteBytes(char* out, const std::string& bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// Copies sizeof(T) bytes without looking at the size found, so T must be as large as FixedSize
// gives for the type code. Where T is an array, as for points and rects, sizeof covers the whole
// array.
template <typename T>
status_t FindFixed(const BMessage& message, const char* name, type_code type, int32 index,
                   T* value) {
    if (value == nullptr) return B_BAD_VALUE;
    const void* data;
    ssize_t size;
    status_t status = message.FindData(name, type, index, &data, &size);
    if (status != B_OK) return status;
    // The bytes sit in a string with no promised alignment for T, so they are copied rather than
    // read through a cast pointer. On failure above, *value is untouched.
    std::memcpy(value, data, sizeof(T));
    return B_OK;
}

// The first string value of a field in a flattened message already known to be sound, as a
// pointer into those bytes; nullptr when there is none.
const char* FindFlatString(const std::string& flat, std::string_view name) {
    Reader reader(flat.data(), flat.size());
    const char* bytes = nullptr;
    uint32 what = 0, fieldCount = 0;
    if (!reader.ReadBytes(4, &bytes) || !reader.ReadUInt32(&what) ||
        !reader.ReadUInt32(&fieldCount))
        return nullptr;
    for (uint32 i = 0; i < fieldCount; i++) {
        uint32 type = 0, nameLength = 0, valueCount = 0, length = 0;
        const char* fieldName = nullptr;
        if (!reader.ReadUInt32(&type) || !reader.ReadUInt32(&nameLength) ||
            !reader.ReadBytes(nameLength, &fieldName) || !reader.ReadUInt32(&valueCount))
            return nullptr;
        bool match = type == B_STRING_TYPE && std::string_view(fieldName, nameLength) == name;
        // Values of other fields are still read one by one, since their lengths are the only way
        // to find where the next field starts.
        for (uint32 j = 0; j < valueCount; j++) {
            if (!reader.ReadUInt32(&length) || !reader.ReadBytes(length, &bytes)) return nullptr;
            // The value's last byte is a NUL, as _CheckValue demands of strings, so the pointer
            // can serve as a C string.
            if (match) return bytes;
        }
    }
    return nullptr;
}

// Shows a type code as four characters, highest byte first, with a dot for what cannot be printed:
// 0x41420A43 becomes "AB.C".
std::string TypeName(type_code type) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char(uint8(type >> shift));
        // isprint is undefined for negative values other than EOF, which a plain char above 127
        // could be, hence the cast.
        name += std::isprint(uint8(c)) ? c : '.';
    }
    return name;
}

}  // namespace

BMessage::BMessage() = default;

BMessage::BMessage(uint32 what_) : what(what_) {}

// The members first get their defaults, then assignment does the deep copy, so there is one place
// to extend when a member is added.
BMessage::BMessage(const BMessage& other) { *this = other; }

BMessage& BMessage::operator=(const BMessage& other) {
    // Without this test, clearing fFields below would destroy the very fields about to be copied.
    if (this == &other) return *this;
    what = other.what;
    fFields.clear();
    fFields.reserve(other.fFields.size());
    // Fields are owned through pointers, so each one is cloned; changing the copy leaves the
    // source alone. Positions stay the same, which is why fIndex can be copied as it is.
    for (const auto& field : other.fFields) fFields.push_back(std::make_unique<Field>(*field));
    fIndex = other.fIndex;
    fCurrentSpecifier = other.fCurrentSpecifier;
    // The slot itself is not duplicated: both messages refer to the same one and a reply to either
    // goes there.
    fReplySlot = other.fReplySlot;
    return *this;
}

// Defined here because Field is complete only in this file, and the owning pointers need the full
// type to delete their fields.
BMessage::~BMessage() = default;

BMessage::Field* BMessage::_Find(const char* name) {
    // Looks up by a view, which needs a non-null name: callers test for null first.
    auto found = fIndex.find(std::string_view(name));
    return found == fIndex.end() ? nullptr : fFields[found->second].get();
}

const BMessage::Field* BMessage::_Find(const char* name) const {
    auto found = fIndex.find(std::string_view(name));
    return found == fIndex.end() ? nullptr : fFields[found->second].get();
}

// Removes a field and closes the gap. position must be valid. The cost grows with the number of
// fields behind it.
void BMessage::_RemoveField(size_t position) {
    if (fFields[position]->name == kSpecifiers) fCurrentSpecifier = -1;
    // The name lives in the field, so the index entry has to go before the field is destroyed.
    fIndex.erase(fFields[position]->name);
    fFields.erase(fFields.begin() + ssize_t(position));
    // Everything behind the gap moved down by one. With a, b, c, d and position 1 removed, c is
    // re-indexed from 2 to 1 and d from 3 to 2; skipping this would make lookups return the wrong
    // field.
    for (size_t i = position; i < fFields.size(); i++) fIndex[fFields[i]->name] = i;
}

// Field information

status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
                           type_code* typeFound, int32* countFound) const {
    if (index < 0) return B_BAD_INDEX;
    const Field* match = nullptr;
    if (typeRequested == B_ANY_TYPE) {
        // An empty message counts as having no field of the type, so it gives B_BAD_TYPE where an
        // index past the end gives B_BAD_INDEX.
        if (fFields.empty()) return B_BAD_TYPE;
        if (size_t(index) >= fFields.size()) return B_BAD_INDEX;
        match = fFields[size_t(index)].get();
    } else {
        int32 seen = 0;
        for (const auto& field : fFields) {
            if (field->type != typeRequested) continue;
            // index counts only fields of the requested type. With an int32, a string and another
            // int32, asking for int32 at index 1 skips the string and finds the third field.
            if (seen++ == index) {
                match = field.get();
                break;
            }
        }
        // seen tells the two failures apart: zero means the type does not occur at all, anything
        // else means that index is too high for the fields there are.
        if (match == nullptr) return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
    }
    // Points at the field's own name, which stays put until the field is removed. It must not be
    // written to despite the missing const, as fIndex would no longer agree with it.
    if (nameFound != nullptr) *nameFound = const_cast<char*>(match->name.c_str());
    if (typeFound != nullptr) *typeFound = match->type;
    if (countFound != nullptr) *countFound = int32(match->values.size());
    return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const {
    if (name == nullptr) return B_BAD_VALUE;
    const Field* field = _Find(name);
    if (field == nullptr) return B_NAME_NOT_FOUND;
    if (typeFound != nullptr) *typeFound = field->type;
    if (countFound != nullptr) *countFound = int32(field->values.size());
    return B_OK;
}

int32 BMessage::CountNames(type_code type) const {
    if (type == B_ANY_TYPE) return int32(fFields.size());
    int32 count = 0;
    // The comparison adds 1 or 0. This counts fields, not the values in them.
    for (const auto& field : fFields) count += field->type == type;
    return count;
}

bool BMessage::IsEmpty() const { return fFields.empty(); }

bool BMessage::HasData(const char* name, type_code type, int32 index) const {
    // FindData insists on both outputs, so they are supplied and then ignored. A negative index, a
    // wrong type or a null name simply gives false.
    const void* data;
    ssize_t size;
    return FindData(name, type, index, &data, &size) == B_OK;
}

// Drops the fields and the specifier position only; what and the reply slot are kept.
status_t BMessage::MakeEmpty() {
    fFields.clear();
    fIndex.clear();
    fCurrentSpecifier = -1;
    return B_OK;
}

status_t BMessage::RemoveName(const char* name) {
    if (name == nullptr) return B_BAD_VALUE;
    auto found = fIndex.find(std::string_view(name));
    if (found == fIndex.end()) return B_NAME_NOT_FOUND;
    // The position is passed by value, so it survives the erasing of the index entry it came from.
    _RemoveField(found->second);
    return B_OK;
}

status_t BMessage::RemoveData(const char* name, int32 index) {
    if (name == nullptr) return B_BAD_VALUE;
    auto found = fIndex.find(std::string_view(name));
    if (found == fIndex.end()) return B_NAME_NOT_FOUND;
    Field& field = *fFields[found->second];
    if (index < 0 || size_t(index) >= field.values.size()) return B_BAD_INDEX;
    // Removing the last value takes the whole field along, since a field without values could not
    // be read back: _Parse refuses a value count of zero.
    if (field.values.size() == 1) {
        _RemoveField(found->second);
        return B_OK;
    }
    field.values.erase(field.values.begin() + index);
    // Keeps the specifier position inside the list. With three specifiers and position 2, removing
    // one leaves two values, so the position drops to 1.
    if (field.name == kSpecifiers && fCurrentSpecifier >= int32(field.values.size()))
        fCurrentSpecifier = int32(field.values.size()) - 1;
    return B_OK;
}

// Raw data

status_t BMessage::_CheckValue(type_code type, const char* data, size_t size, int32 depth) {
    size_t fixedSize = FixedSize(type);
    if (fixedSize != 0 && size != fixedSize) return B_BAD_VALUE;
    // The size test comes first because data[size - 1] needs at least one byte. An empty string is
    // therefore a single NUL.
    if (type == B_STRING_TYPE && (size == 0 || data[size - 1] != '\0')) return B_BAD_VALUE;
    // With nullptr as the output, the nested message is only walked and nothing is built from it.
    if (type == B_MESSAGE_TYPE && _Parse(data, size, depth + 1, nullptr) != B_OK)
        return B_BAD_VALUE;
    return B_OK;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool /*isFixedSize*/, int32 count) {
    // The flattened form has 32 bits for a value's length, hence the upper limit. B_ANY_TYPE is
    // refused because lookups use it as a wildcard. A null pointer is accepted with zero bytes,
    // for types that allow an empty value.
    if (name == nullptr || type == B_ANY_TYPE || numBytes < 0 || numBytes > ssize_t(UINT32_MAX) ||
        (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    const char* bytes = static_cast<const char*>(data);
    // Checked before the field is looked up or created, so a refused value never leaves an empty
    // field behind.
    status_t status = _CheckValue(type, bytes, size_t(numBytes), 0);
    if (status != B_OK) return status;
    Field* field = _Find(name);
    if (field == nullptr) {
        // Positions and counts are reported as int32, so neither the fields nor the values of a
        // field may outgrow that.
        if (fFields.size() >= size_t(INT32_MAX)) return B_NO_MEMORY;
        fFields.push_back(std::make_unique<Field>(Field{name, type, {}}));
        fIndex.emplace(name, fFields.size() - 1);
        field = fFields.back().get();
        // The hint is the caller's; a wild one must not reserve without bound.
        if (count > 1) field->values.reserve(size_t(std::min(count, int32(1024))));
    } else if (field->type != type) {
        return B_BAD_TYPE;
    } else if (field->values.size() >= size_t(INT32_MAX)) {
        return B_NO_MEMORY;
    }
    field->values.emplace_back(bytes, size_t(numBytes));
    return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
                            ssize_t* numBytes) const {
    return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const {
    // The pointer handed out refers to the stored bytes. Adding to or removing from the same
    // field, or replacing that value, may invalidate it; adding other fields does not, as each
    // Field has its own allocation.
    if (name == nullptr || data == nullptr || numBytes == nullptr) return B_BAD_VALUE;
    const Field* field = _Find(name);
    if (field == nullptr) return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type) return B_BAD_TYPE;
    if (index < 0 || size_t(index) >= field->values.size()) return B_BAD_INDEX;
    const std::string& value = field->values[size_t(index)];
    *data = value.data();
    *numBytes = ssize_t(value.size());
    return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data,
                               ssize_t numBytes) {
    return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes) {
    if (name == nullptr || numBytes < 0 || numBytes > ssize_t(UINT32_MAX) ||
        (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    Field* field = _Find(name);
    if (field == nullptr) return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type) return B_BAD_TYPE;
    if (index < 0 || size_t(index) >= field->values.size()) return B_BAD_INDEX;
    const char* bytes = static_cast<const char*>(data);
    // Checks against the field's own type, not the requested one: with B_ANY_TYPE there would be
    // no size to compare and a value of the wrong size could get in. The type of the field stays
    // as it was.
    status_t status = _CheckValue(field->type, bytes, size_t(numBytes), 0);
    if (status != B_OK) return status;
    field->values[size_t(index)].assign(bytes, size_t(numBytes));
    return B_OK;
}

// Typed values of a fixed size: each is stored as its own bytes.

#define QB_FIXED_ACCESSORS(Name, Type, typeCode)                                      \
    status_t BMessage::Add##Name(const char* name, Type value) {                      \
        return AddData(name, typeCode, &value, sizeof(value));                        \
    }                                                                                 \
    status_t BMessage::Find##Name(const char* name, Type* value) const {              \
        return FindFixed(*this, name, typeCode, 0, value);                            \
    }                                                                                 \
    status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const { \
        return FindFixed(*this, name, typeCode, index, value);                        \
    }                                                                                 \
    status_t BMessage::Replace##Name(const char* name, Type value) {                  \
        return ReplaceData(name, typeCode, 0, &value, sizeof(value));                 \
    }                                                                                 \
    status_t BMessage::Replace##Name(const char* name, int32 index, Type value) {     \
        return ReplaceData(name, typeCode, index, &value, sizeof(value));             \
    }

// Each line yields an Add, two Finds and two Replaces, where the forms without an index use index
// 0. The C++ type must be exactly as large as its type code requires: otherwise AddData refuses
// the value, and FindFixed would copy the wrong number of bytes.
QB_FIXED_ACCESSORS(Int8, int8, B_INT8_TYPE)
QB_FIXED_ACCESSORS(UInt8, uint8, B_UINT8_TYPE)
QB_FIXED_ACCESSORS(Int16, int16, B_INT16_TYPE)
QB_FIXED_ACCESSORS(UInt16, uint16, B_UINT16_TYPE)
QB_FIXED_ACCESSORS(Int32, int32, B_INT32_TYPE)
QB_FIXED_ACCESSORS(UInt32, uint32, B_UINT32_TYPE)
QB_FIXED_ACCESSORS(Int64, int64, B_INT64_TYPE)
QB_FIXED_ACCESSORS(UInt64, uint64, B_UINT64_TYPE)
QB_FIXED_ACCESSORS(Float, float, B_FLOAT_TYPE)
QB_FIXED_ACCESSORS(Double, double, B_DOUBLE_TYPE)

#undef QB_FIXED_ACCESSORS

// Strings: the text and its terminating NUL.

status_t BMessage::AddString(const char* name, const char* string) {
    if (string == nullptr) return B_BAD_VALUE;
    // The added byte is the NUL that _CheckValue requires, so "abc" is stored as 4 bytes.
    return AddData(name, B_STRING_TYPE, string, ssize_t(std::strlen(string) + 1));
}

status_t BMessage::AddString(const char* name, const std::string& string) {
    return AddData(name, B_STRING_TYPE, string.c_str(), ssize_t(string.size() + 1));
}

status_t BMessage::FindString(const char* name, const char** string) const {
    return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const {
    // The text belongs to the message and follows the lifetime described at FindData; the
    // std::string overload below makes a copy that outlives it.
    if (string == nullptr) return B_BAD_VALUE;
    const void* data;
    ssize_t size;
    status_t status = FindData(name, B_STRING_TYPE, index, &data, &size);
    if (status != B_OK) return status;
    *string = static_cast<const char*>(data);
    return B_OK;
}

status_t BMessage::FindString(const char* name, std::string* string) const {
    return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, std::string* string) const {
    if (string == nullptr) return B_BAD_VALUE;
    const char* text;
    status_t status = FindString(name, index, &text);
    // The caller's string is only changed on success.
    if (status == B_OK) string->assign(text);
    return status;
}

status_t BMessage::ReplaceString(const char* name, const char* string) {
    return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string) {
    if (string == nullptr) return B_BAD_VALUE;
    return ReplaceData(name, B_STRING_TYPE, index, string, ssize_t(std::strlen(string) + 1));
}

// Bool: one byte, 0 or 1.

status_t BMessage::AddBool(const char* name, bool value) {
    uint8 byte = value ? 1 : 0;
    return AddData(name, B_BOOL_TYPE, &byte, 1);
}

status_t BMessage::FindBool(const char* name, bool* value) const {
    return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const {
    if (value == nullptr) return B_BAD_VALUE;
    // Read as a uint8 because _CheckValue tests the size alone: AddData accepts a bool byte of 7,
    // which is not a valid bool object. Anything but zero then counts as true.
    uint8 byte;
    status_t status = FindFixed(*this, name, B_BOOL_TYPE, index, &byte);
    if (status == B_OK) *value = byte != 0;
    return status;
}

status_t BMessage::ReplaceBool(const char* name, bool value) { return ReplaceBool(name, 0, value); }

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value) {
    uint8 byte = value ? 1 : 0;
    return ReplaceData(name, B_BOOL_TYPE, index, &byte, 1);
}

// Point: x, y as floats. Rect: left, top, right, bottom as floats.

status_t BMessage::AddPoint(const char* name, BPoint point) {
    // Goes through a float array so that the stored layout is these two floats in this order,
    // whatever the layout of BPoint.
    float values[2] = {point.x, point.y};
    return AddData(name, B_POINT_TYPE, values, sizeof(values));
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const {
    return FindPoint(name, 0, point);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const {
    if (point == nullptr) return B_BAD_VALUE;
    float values[2];
    // Passing the address of the array makes T a float[2], so all 8 bytes are copied and not just
    // the first float.
    status_t status = FindFixed(*this, name, B_POINT_TYPE, index, &values);
    if (status == B_OK) point->Set(values[0], values[1]);
    return status;
}

status_t BMessage::ReplacePoint(const char* name, BPoint point) {
    return ReplacePoint(name, 0, point);
}

status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint point) {
    float values[2] = {point.x, point.y};
    return ReplaceData(name, B_POINT_TYPE, index, values, sizeof(values));
}

status_t BMessage::AddRect(const char* name, BRect rect) {
    float values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    return AddData(name, B_RECT_TYPE, values, sizeof(values));
}

status_t BMessage::FindRect(const char* name, BRect* rect) const { return FindRect(name, 0, rect); }

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const {
    if (rect == nullptr) return B_BAD_VALUE;
    float values[4];
    status_t status = FindFixed(*this, name, B_RECT_TYPE, index, &values);
    if (status == B_OK) rect->Set(values[0], values[1], values[2], values[3]);
    return status;
}

status_t BMessage::ReplaceRect(const char* name, BRect rect) { return ReplaceRect(name, 0, rect); }

status_t BMessage::ReplaceRect(const char* name, int32 index, BRect rect) {
    float values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    return ReplaceData(name, B_RECT_TYPE, index, values, sizeof(values));
}

// Pointer: the pointer's own bytes.

status_t BMessage::AddPointer(const char* name, const void* pointer) {
    // Stores the address only. What it points at is neither copied nor owned, so it has to stay
    // alive by other means.
    return AddData(name, B_POINTER_TYPE, &pointer, sizeof(pointer));
}

status_t BMessage::FindPointer(const char* name, void** pointer) const {
    return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const {
    return FindFixed(*this, name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer) {
    return ReplacePointer(name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer) {
    return ReplaceData(name, B_POINTER_TYPE, index, &pointer, sizeof(pointer));
}

// Nested messages: held flattened.

status_t BMessage::AddMessage(const char* name, const BMessage* message) {
    if (message == nullptr) return B_BAD_VALUE;
    // Flattening takes a snapshot: later changes to the original do not show up here. The reply
    // slot and the specifier position are not part of the flattened form and stay behind.
    std::string flat;
    status_t status = message->Flatten(&flat);
    if (status != B_OK) return status;
    return AddData(name, B_MESSAGE_TYPE, flat.data(), ssize_t(flat.size()));
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const {
    return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const {
    if (message == nullptr) return B_BAD_VALUE;
    const void* data;
    ssize_t size;
    status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
    if (status != B_OK) return status;
    // Builds an independent message, so edits to it reach this one only through ReplaceMessage. If
    // the lookup above fails, the caller's message is left alone.
    return message->Unflatten(static_cast<const char*>(data), size);
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message) {
    return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message) {
    if (message == nullptr) return B_BAD_VALUE;
    std::string flat;
    status_t status = message->Flatten(&flat);
    if (status != B_OK) return status;
    return ReplaceData(name, B_MESSAGE_TYPE, index, flat.data(), ssize_t(flat.size()));
}

bool BMessage::HasString(const char* name, int32 index) const {
    return HasData(name, B_STRING_TYPE, index);
}

bool BMessage::HasBool(const char* name, int32 index) const {
    return HasData(name, B_BOOL_TYPE, index);
}

bool BMessage::HasInt32(const char* name, int32 index) const {
    return HasData(name, B_INT32_TYPE, index);
}

bool BMessage::HasPointer(const char* name, int32 index) const {
    return HasData(name, B_POINTER_TYPE, index);
}

bool BMessage::HasMessage(const char* name, int32 index) const {
    return HasData(name, B_MESSAGE_TYPE, index);
}

// Flattened form

ssize_t BMessage::FlattenedSize() const {
    size_t size = kHeaderSize;
    for (const auto& field : fFields) {
        // Type, name length and value count, four bytes each.
        size += 12 + field->name.size();
        for (const std::string& value : field->values) size += 4 + value.size();
    }
    return ssize_t(size);
}

// Writes without any bounds check, so both Flatten methods first make sure there is room for
// FlattenedSize() bytes.
char* BMessage::_FlattenTo(char* out) const {
    out = std::copy(std::begin(kMagic), std::end(kMagic), out);
    out = WriteUInt32(out, what);
    out = WriteUInt32(out, uint32(fFields.size()));
    for (const auto& field : fFields) {
        out = WriteUInt32(out, field->type);
        out = WriteUInt32(out, uint32(field->name.size()));
        out = WriteBytes(out, field->name);
        out = WriteUInt32(out, uint32(field->values.size()));
        for (const std::string& value : field->values) {
            out = WriteUInt32(out, uint32(value.size()));
            out = WriteBytes(out, value);
        }
    }
    return out;
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const {
    if (buffer == nullptr || size < FlattenedSize()) return B_BAD_VALUE;
    _FlattenTo(buffer);
    return B_OK;
}

status_t BMessage::Flatten(std::string* out) const {
    if (out == nullptr) return B_BAD_VALUE;
    // Sized exactly, so the string's own size is the length of the message; any earlier content is
    // overwritten.
    out->resize(size_t(FlattenedSize()));
    _FlattenTo(out->data());
    return B_OK;
}

// Walks one flattened message; with out it also builds it. Every count is checked against
// the bytes that could hold it before anything is reserved, and nested messages are walked
// here once, so hostile input costs time and memory in proportion to its size.
status_t BMessage::_Parse(const char* data, size_t size, int32 depth, BMessage* out) {
    // Nested messages recurse through _CheckValue, so this limit also bounds the stack. The
    // outermost message is depth 0 and one at exactly kMaxNesting still passes.
    if (depth > kMaxNesting) return B_BAD_DATA;
    Reader reader(data, size);
    const char* magic = nullptr;
    uint32 what = 0, fieldCount = 0;
    // Dividing avoids the overflow a multiplication could have. With 40 bytes left, 40 / 16 allows
    // at most 2 fields, and a larger count is refused before anything is reserved for it.
    if (!reader.ReadBytes(4, &magic) || std::memcmp(magic, kMagic, 4) != 0 ||
        !reader.ReadUInt32(&what) || !reader.ReadUInt32(&fieldCount) ||
        fieldCount > reader.Left() / kMinFieldSize)
        return B_BAD_DATA;
    // Holds views into data rather than copies of the names, which is fine because the set is gone
    // before the caller can release the buffer.
    std::unordered_set<std::string_view> names;
    names.reserve(fieldCount);
    // out has to start out empty. After a failure it may be half filled, so the caller should
    // throw it away, as Unflatten does.
    if (out != nullptr) {
        out->what = what;
        out->fFields.reserve(fieldCount);
    }
    for (uint32 i = 0; i < fieldCount; i++) {
        uint32 type = 0, nameLength = 0, valueCount = 0;
        const char* name = nullptr;
        if (!reader.ReadUInt32(&type) || type == B_ANY_TYPE || !reader.ReadUInt32(&nameLength) ||
            !reader.ReadBytes(nameLength, &name))
            return B_BAD_DATA;
        std::string_view nameView(name, nameLength);
        // A NUL inside a name would make it unreachable through the C string lookups, and a
        // repeated name has no place in fIndex, which holds one position per name. An empty name
        // is allowed.
        if (nameView.find('\0') != std::string_view::npos || !names.insert(nameView).second)
            return B_BAD_DATA;
        // Every value costs at least its 4-byte length, which bounds the count by the bytes left.
        if (!reader.ReadUInt32(&valueCount) || valueCount == 0 || valueCount > reader.Left() / 4)
            return B_BAD_DATA;
        Field* field = nullptr;
        if (out != nullptr) {
            out->fFields.push_back(std::make_unique<Field>(Field{std::string(nameView), type, {}}));
            out->fIndex.emplace(nameView, out->fFields.size() - 1);
            field = out->fFields.back().get();
            field->values.reserve(valueCount);
        }
        for (uint32 j = 0; j < valueCount; j++) {
            uint32 length = 0;
            const char* value = nullptr;
            // The depth is passed on so that nesting is counted from the outermost message and
            // does not start afresh at each level.
            if (!reader.ReadUInt32(&length) || !reader.ReadBytes(length, &value) ||
                _CheckValue(type, value, length, depth) != B_OK)
                return B_BAD_DATA;
            if (field != nullptr) field->values.emplace_back(value, length);
        }
    }
    // Leftover bytes make the whole message bad, so size must be the exact length and not just a
    // large enough one.
    return reader.Left() == 0 ? B_OK : B_BAD_DATA;
}

status_t BMessage::Unflatten(const char* flatBuffer, ssize_t size) {
    // The old fields go even when parsing fails, so a failed call leaves an empty message that
    // still has its old what.
    MakeEmpty();
    if (flatBuffer == nullptr || size < 0) return B_BAD_VALUE;
    // Parsing into a temporary keeps a half-built result away from this message. The reply slot is
    // not touched by the swaps below.
    BMessage parsed;
    status_t status = _Parse(flatBuffer, size_t(size), 0, &parsed);
    if (status != B_OK) return status;
    what = parsed.what;
    fFields.swap(parsed.fFields);
    fIndex.swap(parsed.fIndex);
    const Field* specifiers = _Find(kSpecifiers);
    // The position is not flattened, so it restarts at the last specifier, even if some had been
    // popped before flattening. The type is tested because a field of any type can carry this
    // name.
    if (specifiers != nullptr && specifiers->type == B_MESSAGE_TYPE)
        fCurrentSpecifier = int32(specifiers->values.size()) - 1;
    return B_OK;
}

// Scripting specifiers

status_t BMessage::AddSpecifier(const char* property) {
    if (property == nullptr) return B_BAD_VALUE;
    BMessage specifier(B_DIRECT_SPECIFIER);
    specifier.AddString("property", property);
    return AddSpecifier(&specifier);
}

status_t BMessage::AddSpecifier(const char* property, int32 index) {
    if (property == nullptr) return B_BAD_VALUE;
    BMessage specifier(B_INDEX_SPECIFIER);
    specifier.AddString("property", property);
    specifier.AddInt32("index", index);
    return AddSpecifier(&specifier);
}

status_t BMessage::AddSpecifier(const char* property, const char* name) {
    if (property == nullptr || name == nullptr) return B_BAD_VALUE;
    BMessage specifier(B_NAME_SPECIFIER);
    specifier.AddString("property", property);
    specifier.AddString("name", name);
    return AddSpecifier(&specifier);
}

status_t BMessage::AddSpecifier(const BMessage* specifier) {
    // Also deals with a null specifier, and fails if the field already exists with another type.
    // After success the field is known to exist, so the result of _Find below needs no test.
    status_t status = AddMessage(kSpecifiers, specifier);
    if (status != B_OK) return status;
    // The newest specifier becomes the current one, even after pops: with two specifiers and the
    // position at 0, adding a third moves it to 2.
    fCurrentSpecifier = int32(_Find(kSpecifiers)->values.size()) - 1;
    return B_OK;
}

// The field alone is not enough: after every specifier has been popped its values are still there
// but the position is -1.
bool BMessage::HasSpecifiers() const {
    const Field* specifiers = _Find(kSpecifiers);
    return fCurrentSpecifier >= 0 && specifiers != nullptr && specifiers->type == B_MESSAGE_TYPE &&
           size_t(fCurrentSpecifier) < specifiers->values.size();
}

status_t BMessage::GetCurrentSpecifier(int32* index, BMessage* specifier, int32* whatFound,
                                       const char** property) const {
    if (!HasSpecifiers()) return B_BAD_SCRIPT_SYNTAX;
    // A reference, not a copy, because *property will point into these bytes and has to remain
    // usable after the return.
    const std::string& flat = _Find(kSpecifiers)->values[size_t(fCurrentSpecifier)];
    BMessage current;
    status_t status = current.Unflatten(flat.data(), ssize_t(flat.size()));
    if (status != B_OK) return status;
    // Handled before the other outputs, so a specifier without a string "property" fails with
    // those still untouched. Callers passing null here do not need the property to exist.
    if (property != nullptr) {
        *property = FindFlatString(flat, "property");
        if (*property == nullptr) return B_BAD_SCRIPT_SYNTAX;
    }
    if (index != nullptr) *index = fCurrentSpecifier;
    if (whatFound != nullptr) *whatFound = int32(current.what);
    if (specifier != nullptr) *specifier = current;
    return B_OK;
}

status_t BMessage::PopSpecifier() {
    if (!HasSpecifiers()) return B_BAD_VALUE;
    // Only the position moves; the specifier stays in the message and is still flattened. Three
    // specifiers go through 2, 1, 0 and then -1, after which a further pop gives B_BAD_VALUE.
    fCurrentSpecifier--;
    return B_OK;
}

// Replies

bool BMessage::IsSourceWaiting() const { return fReplySlot != nullptr && !fReplySlot->HasReply(); }

status_t BMessage::SendReply(const BMessage* reply) {
    if (reply == nullptr) return B_BAD_VALUE;
    if (fReplySlot == nullptr) return B_BAD_REPLY;
    // The outcome is the slot's own; B_BAD_REPLY above only covers a message that has no slot.
    return fReplySlot->Deliver(*reply);
}

status_t BMessage::SendReply(uint32 command) {
    BMessage reply(command);
    return SendReply(&reply);
}

// Dump

void BMessage::PrintToStream() const { _Print(0); }

void BMessage::_Print(int indent) const {
    std::string pad(size_t(indent) * 2, ' ');
    // Not padded, because a nested message starts on the line that already shows its field name.
    std::printf("BMessage('%s', 0x%08" PRIx32 ") {\n", TypeName(what).c_str(), what);
    for (const auto& field : fFields) {
        for (size_t i = 0; i < field->values.size(); i++) {
            const std::string& v = field->values[i];
            std::printf("%s  %s[%zu] %s = ", pad.c_str(), field->name.c_str(), i,
                        TypeName(field->type).c_str());
            // The argument serves only to pick the type and is then overwritten with the value's
            // bytes. Copying avoids alignment trouble, and _CheckValue has made sure that v is
            // long enough for the fixed-size types.
            auto as = [&v](auto sample) {
                std::memcpy(&sample, v.data(), sizeof(sample));
                return sample;
            };
            switch (field->type) {
                case B_STRING_TYPE:
                    std::printf("\"%s\"\n", v.c_str());
                    break;
                case B_BOOL_TYPE:
                    std::printf("%s\n", v[0] != 0 ? "true" : "false");
                    break;
                case B_INT8_TYPE:
                    std::printf("%d\n", int(as(int8())));
                    break;
                case B_UINT8_TYPE:
                    std::printf("%u\n", unsigned(as(uint8())));
                    break;
                case B_INT16_TYPE:
                    std::printf("%d\n", int(as(int16())));
                    break;
                case B_UINT16_TYPE:
                    std::printf("%u\n", unsigned(as(uint16())));
                    break;
                case B_INT32_TYPE:
                    std::printf("%" PRId32 "\n", as(int32()));
                    break;
                case B_UINT32_TYPE:
                    std::printf("%" PRIu32 "\n", as(uint32()));
                    break;
                case B_INT64_TYPE:
                    std::printf("%" PRId64 "\n", as(int64()));
                    break;
                case B_UINT64_TYPE:
                    std::printf("%" PRIu64 "\n", as(uint64()));
                    break;
                case B_FLOAT_TYPE:
                    std::printf("%g\n", double(as(float())));
                    break;
                case B_DOUBLE_TYPE:
                    std::printf("%g\n", as(double()));
                    break;
                case B_POINTER_TYPE:
                    std::printf("%p\n", as(static_cast<void*>(nullptr)));
                    break;
                case B_POINT_TYPE: {
                    BPoint p;
                    // The status can be ignored: the field has this type and i is within its
                    // values. Looking up by c_str() finds the same field because names contain no
                    // NUL.
                    FindPoint(field->name.c_str(), int32(i), &p);
                    std::printf("(%g, %g)\n", double(p.x), double(p.y));
                    break;
                }
                case B_RECT_TYPE: {
                    BRect r;
                    FindRect(field->name.c_str(), int32(i), &r);
                    std::printf("(%g, %g, %g, %g)\n", double(r.left), double(r.top),
                                double(r.right), double(r.bottom));
                    break;
                }
                case B_MESSAGE_TYPE: {
                    BMessage nested;
                    nested.Unflatten(v.data(), ssize_t(v.size()));
                    // One level is two spaces, which puts the nested closing brace in line with
                    // this message's field names and the nested fields two further in.
                    nested._Print(indent + 1);
                    break;
                }
                default:
                    // Types without a known layout show only their size, as their bytes may not be
                    // printable.
                    std::printf("%zu bytes\n", v.size());
                    break;
            }
        }
    }
    std::printf("%s}\n", pad.c_str());
}
