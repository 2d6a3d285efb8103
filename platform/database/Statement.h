// One prepared statement of a Database: bound to values by position (from 1), stepped through
// its rows, and reset to run again. Used by the thread that uses its database, which outlives it.
#pragma once

#include <string>

#include "SupportDefs.h"

class Database;
struct sqlite3_stmt;

class Statement {
public:
    Statement(Database* database, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // B_OK when the statement was prepared; every other call fails with this otherwise.
    status_t InitCheck() const { return fStatus; }

    status_t Bind(int32 index, int64 value);
    status_t Bind(int32 index, const std::string& text);
    status_t BindNull(int32 index);

    // Runs to the next row: B_OK with *hasRow telling whether there is one.
    status_t Step(bool* hasRow);
    // Runs a statement that gives no rows.
    status_t Run();
    // Makes the statement ready to run again, with its bindings cleared.
    void Reset();

    // The current row's columns, from 0. A null column reads as 0 or "".
    int64 ColumnInt64(int32 column) const;
    std::string ColumnText(int32 column) const;
    bool ColumnIsNull(int32 column) const;

private:
    Database* fDatabase;
    sqlite3_stmt* fStatement = nullptr;
    status_t fStatus;
};
