// The four-character type codes carried by message fields and file attributes.
#pragma once

#include "SupportDefs.h"

// Gives each kind of value a distinct 32-bit tag packed from four characters, so "ANYT" is
// 0x414E5954. A tag that has been stored in a file attribute must keep its value to be recognised
// later.
constexpr type_code B_ANY_TYPE = FourCC("ANYT");
constexpr type_code B_BOOL_TYPE = FourCC("BOOL");
constexpr type_code B_CHAR_TYPE = FourCC("CHAR");
constexpr type_code B_DOUBLE_TYPE = FourCC("DBLE");
constexpr type_code B_FLOAT_TYPE = FourCC("FLOT");
constexpr type_code B_INT8_TYPE = FourCC("BYTE");
constexpr type_code B_INT16_TYPE = FourCC("SHRT");
// The characters do not follow the constant's name: "LONG" marks a 32-bit value, whatever the size
// of the compiler's long, and "LLNG" the 64-bit one.
constexpr type_code B_INT32_TYPE = FourCC("LONG");
constexpr type_code B_INT64_TYPE = FourCC("LLNG");
constexpr type_code B_UINT8_TYPE = FourCC("UBYT");
constexpr type_code B_UINT16_TYPE = FourCC("USHT");
constexpr type_code B_UINT32_TYPE = FourCC("ULNG");
constexpr type_code B_UINT64_TYPE = FourCC("ULLG");
constexpr type_code B_MESSAGE_TYPE = FourCC("MSGG");
constexpr type_code B_MESSENGER_TYPE = FourCC("MSNG");
constexpr type_code B_MIME_TYPE = FourCC("MIME");
// Differs from B_INT64_TYPE even where off_t has 64 bits, so comparing codes keeps the two apart.
constexpr type_code B_OFF_T_TYPE = FourCC("OFFT");
constexpr type_code B_POINT_TYPE = FourCC("BPNT");
constexpr type_code B_POINTER_TYPE = FourCC("PNTR");
constexpr type_code B_RAW_TYPE = FourCC("RAWT");
constexpr type_code B_RECT_TYPE = FourCC("RECT");
constexpr type_code B_RGB_COLOR_TYPE = FourCC("RGBC");
constexpr type_code B_SIZE_T_TYPE = FourCC("SIZT");
constexpr type_code B_SSIZE_T_TYPE = FourCC("SSZT");
constexpr type_code B_STRING_TYPE = FourCC("CSTR");
constexpr type_code B_TIME_TYPE = FourCC("TIME");
