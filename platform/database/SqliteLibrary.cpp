/*
 * Loads SQLite at run time and fills a table of function pointers that the database code calls
 * through. Get loads it on first use and answers nullptr on failure, which Database::Open turns
 * into B_UNSUPPORTED; Loaded serves the code that runs after that check.
 */
#include "SqliteLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "OS.h"

namespace {

// The cast is unchecked: name must be the function that the pointer's type was declared for.
template <typename Function>
bool Resolve(void* handle, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(handle, name));
    return *function != nullptr;
}

// Trivially destructible, so a thread still at work while the process exits finds it intact.
SqliteLibrary* sLibrary = nullptr;

}  // namespace

const SqliteLibrary* SqliteLibrary::Get() {
    static SqliteLibrary library;
    static std::once_flag once;
    // Overlapping first callers wait here. A failed load also uses up the flag, so it is not tried
    // again and Get keeps answering nullptr.
    std::call_once(once, [] {
        // Set only after a full load, so a partly filled table is never handed out.
        if (library._Load()) sLibrary = &library;
    });
    return sLibrary;
}

const SqliteLibrary& SqliteLibrary::Loaded() {
    const SqliteLibrary* library = Get();
    if (library == nullptr) debugger("SQLite used before a database was opened");
    return *library;
}

// Runs once, in the first thread that asks. The library is never closed: statements and
// connections may outlive any owner that could tell when to.
bool SqliteLibrary::_Load() {
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
    void* handle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    // The chain stops at the first missing name: without sqlite3_changes64, say, the whole load
    // fails, although open_v2 is already set.
    return Resolve(handle, "sqlite3_open_v2", &open_v2) &&
           Resolve(handle, "sqlite3_close_v2", &close_v2) &&
           Resolve(handle, "sqlite3_extended_result_codes", &extended_result_codes) &&
           Resolve(handle, "sqlite3_busy_timeout", &busy_timeout) &&
           Resolve(handle, "sqlite3_exec", &exec) && Resolve(handle, "sqlite3_errmsg", &errmsg) &&
           Resolve(handle, "sqlite3_system_errno", &system_errno) &&
           Resolve(handle, "sqlite3_changes64", &changes64) &&
           Resolve(handle, "sqlite3_wal_checkpoint_v2", &wal_checkpoint_v2) &&
           Resolve(handle, "sqlite3_progress_handler", &progress_handler) &&
           Resolve(handle, "sqlite3_prepare_v2", &prepare_v2) &&
           Resolve(handle, "sqlite3_finalize", &finalize) &&
           Resolve(handle, "sqlite3_bind_int64", &bind_int64) &&
           Resolve(handle, "sqlite3_bind_text64", &bind_text64) &&
           Resolve(handle, "sqlite3_bind_null", &bind_null) &&
           Resolve(handle, "sqlite3_step", &step) && Resolve(handle, "sqlite3_reset", &reset) &&
           Resolve(handle, "sqlite3_clear_bindings", &clear_bindings) &&
           Resolve(handle, "sqlite3_column_int64", &column_int64) &&
           Resolve(handle, "sqlite3_column_text", &column_text) &&
           Resolve(handle, "sqlite3_column_bytes", &column_bytes) &&
           Resolve(handle, "sqlite3_column_type", &column_type);
}
