// The functions of SQLite that Database and Statement call. They are loaded with dlopen by the
// first Database::Open, so that a process that never opens a database (a start-up that does not
// reach the Archive) never maps the library; the program links only its header.
//
// Get may be called from any thread, also by several at once; each function it gives may be
// called from any thread, as SQLite's own (the connections are opened serialized).
#pragma once

#include <sqlite3.h>

class SqliteLibrary {
public:
    // The loaded functions, or nullptr when the library or one of them is missing (which then
    // stays so). The first call loads the library; calls that overlap it wait until it is done.
    static const SqliteLibrary* Get();
    // The loaded functions, for code that runs only once a database is open.
    static const SqliteLibrary& Loaded();

    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_close_v2) close_v2 = nullptr;
    decltype(&::sqlite3_extended_result_codes) extended_result_codes = nullptr;
    decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_errmsg) errmsg = nullptr;
    decltype(&::sqlite3_system_errno) system_errno = nullptr;
    decltype(&::sqlite3_changes64) changes64 = nullptr;
    decltype(&::sqlite3_wal_checkpoint_v2) wal_checkpoint_v2 = nullptr;
    decltype(&::sqlite3_progress_handler) progress_handler = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&::sqlite3_bind_text64) bind_text64 = nullptr;
    decltype(&::sqlite3_bind_null) bind_null = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;
    decltype(&::sqlite3_clear_bindings) clear_bindings = nullptr;
    decltype(&::sqlite3_column_int64) column_int64 = nullptr;
    decltype(&::sqlite3_column_text) column_text = nullptr;
    decltype(&::sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&::sqlite3_column_type) column_type = nullptr;

private:
    SqliteLibrary() = default;

    bool _Load();
};
