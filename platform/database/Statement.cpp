/*
 * Prepares one SQL text, binds values to it, steps it and reads the row it stands on. A failed
 * prepare stays in fStatus, which each Bind and Step gives back before touching SQLite, so a
 * caller may check late. Step alone translates its result through the Database object instead of
 * the static function.
 */
#include "Statement.h"

#include "Database.h"
#include "SqliteLibrary.h"

Statement::Statement(Database* database, const char* sql) : fDatabase(database) {
    fStatus = Database::StatusFor(
        SqliteLibrary::Loaded().prepare_v2(database->fConnection, sql, -1, &fStatement, nullptr));
    // SQLite accepts a text of blanks or comments and leaves the handle null; it is refused here,
    // so that B_OK means there is a statement.
    if (fStatus == B_OK && fStatement == nullptr) fStatus = B_BAD_VALUE;
}

Statement::~Statement() { SqliteLibrary::Loaded().finalize(fStatement); }

status_t Statement::Bind(int32 index, int64 value) {
    if (fStatus != B_OK) return fStatus;
    return Database::StatusFor(SqliteLibrary::Loaded().bind_int64(fStatement, index, value));
}

status_t Statement::Bind(int32 index, const std::string& text) {
    if (fStatus != B_OK) return fStatus;
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go right after.
    return Database::StatusFor(SqliteLibrary::Loaded().bind_text64(
        fStatement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

status_t Statement::BindNull(int32 index) {
    if (fStatus != B_OK) return fStatus;
    return Database::StatusFor(SqliteLibrary::Loaded().bind_null(fStatement, index));
}

status_t Statement::Step(bool* hasRow) {
    *hasRow = false;
    if (fStatus != B_OK) return fStatus;
    const int result = SqliteLibrary::Loaded().step(fStatement);
    if (result == SQLITE_ROW) *hasRow = true;
    return fDatabase->_StatusFor(result);
}

status_t Statement::Run() {
    bool hasRow = false;
    status_t status = Step(&hasRow);
    // Also after a failed step: an unfinished run could keep its transaction open.
    Reset();
    return status;
}

void Statement::Reset() {
    if (fStatement == nullptr) return;
    SqliteLibrary::Loaded().reset(fStatement);
    SqliteLibrary::Loaded().clear_bindings(fStatement);
}

int64 Statement::ColumnInt64(int32 column) const {
    return fStatement != nullptr ? SqliteLibrary::Loaded().column_int64(fStatement, column) : 0;
}

std::string Statement::ColumnText(int32 column) const {
    if (fStatement == nullptr) return "";
    const unsigned char* text = SqliteLibrary::Loaded().column_text(fStatement, column);
    // Asked after column_text, which may convert the value: the size is that of the converted
    // text.
    const int size = SqliteLibrary::Loaded().column_bytes(fStatement, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), size_t(size)) : "";
}

bool Statement::ColumnIsNull(int32 column) const {
    return fStatement == nullptr ||
           SqliteLibrary::Loaded().column_type(fStatement, column) == SQLITE_NULL;
}
