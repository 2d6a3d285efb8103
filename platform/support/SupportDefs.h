// Fixed-width types, status codes and the four-character code helper shared by every layer.
// Everything here is plain data; any thread may use it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using uchar = unsigned char;

using status_t = int32;
using bigtime_t = int64;
using type_code = uint32;
using thread_id = int32;
using team_id = int32;

// The first character is the most significant byte: FourCC("bx03") == 0x62783033.
constexpr uint32 FourCC(const char (&code)[5]) {
    return (uint32(uint8(code[0])) << 24) | (uint32(uint8(code[1])) << 16) |
           (uint32(uint8(code[2])) << 8) | uint32(uint8(code[3]));
}

// Status results. Values follow the long-standing numbering of this API so that a stored or
// printed code means the same thing everywhere.
constexpr status_t B_OK = 0;
constexpr status_t B_NO_ERROR = 0;
constexpr status_t B_ERROR = -1;

constexpr status_t B_GENERAL_ERROR_BASE = INT32_MIN;
constexpr status_t B_NO_MEMORY = B_GENERAL_ERROR_BASE + 0;
constexpr status_t B_IO_ERROR = B_GENERAL_ERROR_BASE + 1;
constexpr status_t B_PERMISSION_DENIED = B_GENERAL_ERROR_BASE + 2;
constexpr status_t B_BAD_INDEX = B_GENERAL_ERROR_BASE + 3;
constexpr status_t B_BAD_TYPE = B_GENERAL_ERROR_BASE + 4;
constexpr status_t B_BAD_VALUE = B_GENERAL_ERROR_BASE + 5;
constexpr status_t B_MISMATCHED_VALUES = B_GENERAL_ERROR_BASE + 6;
constexpr status_t B_NAME_NOT_FOUND = B_GENERAL_ERROR_BASE + 7;
constexpr status_t B_NAME_IN_USE = B_GENERAL_ERROR_BASE + 8;
constexpr status_t B_TIMED_OUT = B_GENERAL_ERROR_BASE + 9;
constexpr status_t B_INTERRUPTED = B_GENERAL_ERROR_BASE + 10;
constexpr status_t B_WOULD_BLOCK = B_GENERAL_ERROR_BASE + 11;
constexpr status_t B_CANCELED = B_GENERAL_ERROR_BASE + 12;
constexpr status_t B_NO_INIT = B_GENERAL_ERROR_BASE + 13;
constexpr status_t B_BUSY = B_GENERAL_ERROR_BASE + 14;
constexpr status_t B_NOT_ALLOWED = B_GENERAL_ERROR_BASE + 15;
constexpr status_t B_BAD_DATA = B_GENERAL_ERROR_BASE + 16;
constexpr status_t B_DONT_DO_THAT = B_GENERAL_ERROR_BASE + 17;
constexpr status_t B_UNSUPPORTED = B_GENERAL_ERROR_BASE + 18;

// Kernel (threads and semaphores).
constexpr status_t B_OS_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x1000;
constexpr status_t B_BAD_SEM_ID = B_OS_ERROR_BASE + 0;
constexpr status_t B_NO_MORE_SEMS = B_OS_ERROR_BASE + 1;
constexpr status_t B_BAD_THREAD_ID = B_OS_ERROR_BASE + 0x100;
constexpr status_t B_NO_MORE_THREADS = B_OS_ERROR_BASE + 0x101;
constexpr status_t B_BAD_THREAD_STATE = B_OS_ERROR_BASE + 0x102;
constexpr status_t B_BAD_TEAM_ID = B_OS_ERROR_BASE + 0x103;
// A message queue that no longer takes messages: its looper has quit or is quitting.
constexpr status_t B_BAD_PORT_ID = B_OS_ERROR_BASE + 0x200;

// Application kit (messaging).
constexpr status_t B_APP_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x2000;
constexpr status_t B_BAD_REPLY = B_APP_ERROR_BASE + 0;
constexpr status_t B_DUPLICATE_REPLY = B_APP_ERROR_BASE + 1;
constexpr status_t B_MESSAGE_TO_SELF = B_APP_ERROR_BASE + 2;
constexpr status_t B_BAD_HANDLER = B_APP_ERROR_BASE + 3;
constexpr status_t B_ALREADY_RUNNING = B_APP_ERROR_BASE + 4;
constexpr status_t B_LAUNCH_FAILED = B_APP_ERROR_BASE + 5;
constexpr status_t B_MISMATCHED_SIGNATURES = B_APP_ERROR_BASE + 7;
constexpr status_t B_BAD_SCRIPT_SYNTAX = B_APP_ERROR_BASE + 12;

// Storage kit.
constexpr status_t B_STORAGE_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x6000;
constexpr status_t B_FILE_ERROR = B_STORAGE_ERROR_BASE + 0;
constexpr status_t B_FILE_EXISTS = B_STORAGE_ERROR_BASE + 2;
constexpr status_t B_ENTRY_NOT_FOUND = B_STORAGE_ERROR_BASE + 3;
constexpr status_t B_NAME_TOO_LONG = B_STORAGE_ERROR_BASE + 4;
constexpr status_t B_NOT_A_DIRECTORY = B_STORAGE_ERROR_BASE + 5;
constexpr status_t B_DIRECTORY_NOT_EMPTY = B_STORAGE_ERROR_BASE + 6;
constexpr status_t B_DEVICE_FULL = B_STORAGE_ERROR_BASE + 7;
constexpr status_t B_READ_ONLY_DEVICE = B_STORAGE_ERROR_BASE + 8;
constexpr status_t B_IS_A_DIRECTORY = B_STORAGE_ERROR_BASE + 9;
constexpr status_t B_NO_MORE_FDS = B_STORAGE_ERROR_BASE + 10;
constexpr status_t B_LINK_LIMIT = B_STORAGE_ERROR_BASE + 12;
constexpr status_t B_BUSTED_PIPE = B_STORAGE_ERROR_BASE + 13;
constexpr status_t B_ENTRY_LOCKED = B_STORAGE_ERROR_BASE + 15;

// Translates an errno value into the matching status result (B_ERROR when none matches).
status_t status_from_errno(int error);
// A short English description of a status result for people to read ("Permission denied",
// "Read-only file system"), as strerror gives one for an errno value. Never null.
const char* status_description(status_t status);
