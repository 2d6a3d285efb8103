// A what-code plus named, typed fields kept in insertion order; each name holds one or more
// values of one type. A message is a value: whoever holds it may use it, but one message is not
// shared between threads without a lock (loopers hand messages over by ownership).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppDefs.h"
#include "BPoint.h"
#include "BRect.h"
#include "SupportDefs.h"
#include "TypeConstants.h"

class BHandler;
class BMessenger;
class BMessageReplySlot;

class BMessage {
public:
    uint32 what = 0;

    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    virtual ~BMessage();

    // Field information. GetInfo by index counts only fields of the given type (B_ANY_TYPE for
    // all) in insertion order; *nameFound points into the message and lives as long as the field.
    // Without fields of the type GetInfo returns B_BAD_TYPE, past the last one B_BAD_INDEX.
    status_t GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
                     int32* countFound = nullptr) const;
    status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
    int32 CountNames(type_code type) const;
    bool IsEmpty() const;
    bool HasData(const char* name, type_code type, int32 index = 0) const;

    status_t MakeEmpty();
    status_t RemoveName(const char* name);
    status_t RemoveData(const char* name, int32 index = 0);

    // Raw data under any type code. A name keeps the type of its first value: adding another
    // type under it returns B_BAD_TYPE. Values of the typed kinds below must have their exact
    // size (a string ends in its NUL, a message is flattened) or B_BAD_VALUE results. Sizes
    // are checked per type, so isFixedSize is accepted for the interface's sake only; count is
    // a hint of how many values will follow. FindData with B_ANY_TYPE matches any type, and the
    // data pointer stays valid until that field changes.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                     bool isFixedSize = true, int32 count = 1);
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
    status_t FindData(const char* name, type_code type, int32 index, const void** data,
                      ssize_t* numBytes) const;
    status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
    status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
                         ssize_t numBytes);

    status_t AddString(const char* name, const char* string);
    status_t AddString(const char* name, const std::string& string);
    status_t AddBool(const char* name, bool value);
    status_t AddInt8(const char* name, int8 value);
    status_t AddUInt8(const char* name, uint8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddUInt16(const char* name, uint16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddUInt32(const char* name, uint32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddUInt64(const char* name, uint64 value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddPoint(const char* name, BPoint point);
    status_t AddRect(const char* name, BRect rect);
    status_t AddPointer(const char* name, const void* pointer);
    status_t AddMessage(const char* name, const BMessage* message);

    // Find returns B_NAME_NOT_FOUND when the name is missing, B_BAD_TYPE when it holds another
    // type and B_BAD_INDEX when the index is past its values. *string points into the message
    // and stays valid until that field changes. Nested messages are held flattened, so
    // FindData under B_MESSAGE_TYPE yields their flattened bytes.
    status_t FindString(const char* name, const char** string) const;
    status_t FindString(const char* name, int32 index, const char** string) const;
    status_t FindString(const char* name, std::string* string) const;
    status_t FindString(const char* name, int32 index, std::string* string) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindInt8(const char* name, int8* value) const;
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindUInt8(const char* name, uint8* value) const;
    status_t FindUInt8(const char* name, int32 index, uint8* value) const;
    status_t FindInt16(const char* name, int16* value) const;
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindUInt16(const char* name, uint16* value) const;
    status_t FindUInt16(const char* name, int32 index, uint16* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindUInt32(const char* name, uint32* value) const;
    status_t FindUInt32(const char* name, int32 index, uint32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindUInt64(const char* name, uint64* value) const;
    status_t FindUInt64(const char* name, int32 index, uint64* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const;
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindPoint(const char* name, BPoint* point) const;
    status_t FindPoint(const char* name, int32 index, BPoint* point) const;
    status_t FindRect(const char* name, BRect* rect) const;
    status_t FindRect(const char* name, int32 index, BRect* rect) const;
    status_t FindPointer(const char* name, void** pointer) const;
    status_t FindPointer(const char* name, int32 index, void** pointer) const;
    status_t FindMessage(const char* name, BMessage* message) const;
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;

    status_t ReplaceString(const char* name, const char* string);
    status_t ReplaceString(const char* name, int32 index, const char* string);
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceBool(const char* name, int32 index, bool value);
    status_t ReplaceInt8(const char* name, int8 value);
    status_t ReplaceInt8(const char* name, int32 index, int8 value);
    status_t ReplaceUInt8(const char* name, uint8 value);
    status_t ReplaceUInt8(const char* name, int32 index, uint8 value);
    status_t ReplaceInt16(const char* name, int16 value);
    status_t ReplaceInt16(const char* name, int32 index, int16 value);
    status_t ReplaceUInt16(const char* name, uint16 value);
    status_t ReplaceUInt16(const char* name, int32 index, uint16 value);
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceUInt32(const char* name, uint32 value);
    status_t ReplaceUInt32(const char* name, int32 index, uint32 value);
    status_t ReplaceInt64(const char* name, int64 value);
    status_t ReplaceInt64(const char* name, int32 index, int64 value);
    status_t ReplaceUInt64(const char* name, uint64 value);
    status_t ReplaceUInt64(const char* name, int32 index, uint64 value);
    status_t ReplaceFloat(const char* name, float value);
    status_t ReplaceFloat(const char* name, int32 index, float value);
    status_t ReplaceDouble(const char* name, double value);
    status_t ReplaceDouble(const char* name, int32 index, double value);
    status_t ReplacePoint(const char* name, BPoint point);
    status_t ReplacePoint(const char* name, int32 index, BPoint point);
    status_t ReplaceRect(const char* name, BRect rect);
    status_t ReplaceRect(const char* name, int32 index, BRect rect);
    status_t ReplacePointer(const char* name, const void* pointer);
    status_t ReplacePointer(const char* name, int32 index, const void* pointer);
    status_t ReplaceMessage(const char* name, const BMessage* message);
    status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

    bool HasString(const char* name, int32 index = 0) const;
    bool HasBool(const char* name, int32 index = 0) const;
    bool HasInt32(const char* name, int32 index = 0) const;
    bool HasPointer(const char* name, int32 index = 0) const;
    bool HasMessage(const char* name, int32 index = 0) const;

    // Flattened form (written down in docs/message-format.md). Unflatten takes the buffer's
    // exact size and rejects truncated, trailing or hostile bytes with B_BAD_DATA, leaving the
    // message empty; nesting deeper than kMaxNesting levels counts as hostile. Flatten into a
    // buffer smaller than FlattenedSize() returns B_BAD_VALUE.
    static constexpr int32 kMaxNesting = 64;
    ssize_t FlattenedSize() const;
    status_t Flatten(char* buffer, ssize_t size) const;
    status_t Flatten(std::string* out) const;
    status_t Unflatten(const char* flatBuffer, ssize_t size);

    // Scripting specifiers: a stack in the "specifiers" field; the last added is resolved first.
    // GetCurrentSpecifier returns B_BAD_SCRIPT_SYNTAX when none is left; *property points into
    // this message. Unflatten makes the last stored specifier the current one.
    status_t AddSpecifier(const char* property);
    status_t AddSpecifier(const char* property, int32 index);
    status_t AddSpecifier(const char* property, const char* name);
    status_t AddSpecifier(const BMessage* specifier);
    bool HasSpecifiers() const;
    status_t GetCurrentSpecifier(int32* index, BMessage* specifier = nullptr, int32* what = nullptr,
                                 const char** property = nullptr) const;
    status_t PopSpecifier();

    // Replies. A message sent with BMessenger::SendMessage(message, reply) carries a slot the
    // receiver answers through; the first reply wins, later ones get B_DUPLICATE_REPLY.
    bool IsSourceWaiting() const;
    status_t SendReply(const BMessage* reply);
    status_t SendReply(uint32 command);

    void PrintToStream() const;

private:
    friend class BMessenger;
    friend class BLooper;

    struct Field;
    // Fields in insertion order; each is allocated on its own so that names stay put.
    std::vector<std::unique_ptr<Field>> fFields;
    // Field name to its position in fFields.
    std::map<std::string, size_t, std::less<>> fIndex;
    int32 fCurrentSpecifier = -1;
    std::shared_ptr<BMessageReplySlot> fReplySlot;

    Field* _Find(const char* name);
    const Field* _Find(const char* name) const;
    void _RemoveField(size_t position);
    char* _FlattenTo(char* out) const;
    void _Print(int indent) const;
    static status_t _CheckValue(type_code type, const char* data, size_t size, int32 depth);
    static status_t _Parse(const char* data, size_t size, int32 depth, BMessage* out);
};
