// Open modes, name limits and the attribute description shared by the storage classes.
// Plain data; any thread may use it.
#pragma once

#include "SupportDefs.h"

// Open modes of BFile. One of the three access modes, or-ed with any of the flags.
constexpr uint32 B_READ_ONLY = 0x0000;
constexpr uint32 B_WRITE_ONLY = 0x0001;
constexpr uint32 B_READ_WRITE = 0x0002;
constexpr uint32 B_ACCESS_MODE_MASK = 0x0003;
constexpr uint32 B_FAIL_IF_EXISTS = 0x0100;
constexpr uint32 B_CREATE_FILE = 0x0200;
constexpr uint32 B_ERASE_FILE = 0x0400;
constexpr uint32 B_OPEN_AT_END = 0x0800;

// Seek modes of BFile::Seek.
constexpr uint32 SEEK_FROM_START = 0;
constexpr uint32 SEEK_FROM_CURRENT = 1;
constexpr uint32 SEEK_FROM_END = 2;

// Longest attribute name plus its NUL; GetNextAttrName's buffer must hold this many bytes.
constexpr size_t B_ATTR_NAME_LENGTH = 256;
constexpr size_t B_FILE_NAME_LENGTH = 256;

// What GetAttrInfo tells about one attribute: its type code and the size of its value.
struct attr_info {
    type_code type = 0;
    off_t size = 0;
};
